// Writes the program's icon resource from its one drawing: an icon file
// with one 32-bit image (a BGRA bitmap, bottom-up, with the AND mask icon
// files carry) for each size asked for, in that order, each rendered from
// the SVG at its size.
// Usage: icon_file ICON.svg OUT.ico SIZE...
// Run by hand when the drawing changes; the icon file is kept in the tree,
// so that the program's resources build without Qt.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>

#include "render_square.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Put16(QByteArray& out, uint16_t v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8));
}

void Put32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// The image as the icon file stores it: the bitmap header, the colours
// bottom-up, then the mask (a set bit: transparent), rows of whole 32-bit
// words.
QByteArray Bitmap(const QImage& image) {
  const int size = image.width();
  QByteArray out;
  Put32(out, 40);
  Put32(out, uint32_t(size));
  Put32(out, uint32_t(size * 2));  // the colours and the mask
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) Put32(out, image.pixel(x, y));  // 0xAARRGGBB: B, G, R, A in the file
  const int stride = (size + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    QByteArray row(stride, '\0');
    for (int x = 0; x < size; ++x)
      if (qAlpha(image.pixel(x, y)) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: icon_file ICON.svg OUT.ico SIZE...\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "icon_file: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<QByteArray> images;
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 255) {
      std::fprintf(stderr, "icon_file: %s is not a size an icon file holds\n", argv[i]);
      return 2;
    }
    // Rendered as the device's icon set renders it, then kept unpremultiplied.
    const QImage image = RenderSquare(renderer, size);
    images.push_back(Bitmap(image.convertToFormat(QImage::Format_ARGB32)));
    sizes.push_back(size);
  }
  QByteArray file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, uint16_t(images.size()));
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.append(char(sizes[i]));
    file.append(char(sizes[i]));
    file.append('\0');  // no palette
    file.append('\0');
    Put16(file, 1);   // planes
    Put16(file, 32);  // bits per pixel
    Put32(file, uint32_t(images[i].size()));
    Put32(file, offset);
    offset += uint32_t(images[i].size());
  }
  for (const QByteArray& image : images) file += image;
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size()) {
    std::fprintf(stderr, "icon_file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
