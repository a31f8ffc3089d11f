// One size of a drawing, as the device's icon set renders it: the whole
// drawing on a transparent square, premultiplied.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

inline QImage RenderSquare(QSvgRenderer& renderer, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}
