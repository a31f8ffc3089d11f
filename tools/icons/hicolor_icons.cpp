// Makes the desktop's icons from the program's own icon file: for each size
// asked for, SIZE/apps/NAME.png in the output folder (the hicolor theme's
// layout). Each size is drawn from the icon's largest image whose side
// divides it, every pixel repeated as a whole square, so the icon's drawing
// stays as sharp as the device shows it; a size no image divides is refused.
// Usage: hicolor_icons ICON.ico OUTDIR NAME SIZE...
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: hicolor_icons ICON.ico OUTDIR NAME SIZE...\n");
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "ico");
  std::vector<QImage> images;
  do {
    QImage image = reader.read();
    if (image.isNull()) break;
    images.push_back(image.convertToFormat(QImage::Format_ARGB32));
  } while (reader.jumpToNextImage());
  if (images.empty()) {
    std::fprintf(stderr, "hicolor_icons: cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
    return 1;
  }
  const QDir out(QString::fromLocal8Bit(argv[2]));
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const QImage* best = nullptr;
    for (const QImage& image : images)
      if (image.width() == image.height() && size > 0 && size % image.width() == 0 &&
          (!best || image.width() > best->width()))
        best = &image;
    if (!best) {
      std::fprintf(stderr, "hicolor_icons: %s has no image whose side divides %d\n", argv[1], size);
      return 1;
    }
    const QString dir = QString("%1x%1/apps").arg(size);
    const QString file = out.filePath(dir + "/" + name + ".png");
    if (!out.mkpath(dir) || !best->scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(file, "PNG")) {
      std::fprintf(stderr, "hicolor_icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
