// Makes the desktop's icons from the program's one drawing: for each size
// asked for, SIZE/apps/NAME.png in the output folder (the hicolor theme's
// layout), rendered from the SVG at that size, and the drawing itself as
// scalable/apps/NAME.svg.
// Usage: hicolor_icons ICON.svg OUTDIR NAME SIZE...
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QSvgRenderer>

#include "render_square.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: hicolor_icons ICON.svg OUTDIR NAME SIZE...\n");
    return 2;
  }
  // Rendering needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QString svg = QString::fromLocal8Bit(argv[1]);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "hicolor_icons: cannot read %s\n", argv[1]);
    return 1;
  }
  const QDir out(QString::fromLocal8Bit(argv[2]));
  const QString name = QString::fromLocal8Bit(argv[3]);
  const QString scalable = out.filePath("scalable/apps/" + name + ".svg");
  if (!out.mkpath("scalable/apps") || (QFile::exists(scalable) && !QFile::remove(scalable)) ||
      !QFile::copy(svg, scalable)) {
    std::fprintf(stderr, "hicolor_icons: cannot write %s\n", qPrintable(scalable));
    return 1;
  }
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 4096) {
      std::fprintf(stderr, "hicolor_icons: %s is not a size\n", argv[i]);
      return 2;
    }
    const QImage image = RenderSquare(renderer, size);
    const QString dir = QString("%1x%1/apps").arg(size);
    const QString file = out.filePath(dir + "/" + name + ".png");
    if (!out.mkpath(dir) || !image.save(file, "PNG")) {
      std::fprintf(stderr, "hicolor_icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
