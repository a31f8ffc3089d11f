#include "qt/device_window.h"

#include "homescreen/host_homescreen.h"
#include "icons/device_icons.h"
#include "image/host_image.h"
#include "qt/device_screen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionGraphicsItem>

namespace host::qt {

namespace {

// Shows the screen at the view's zoom pixel for pixel: drawn once at the
// device's own size, then each pixel as a square, never smoothed or redrawn
// with scaled fonts.
class PixelProxy : public QGraphicsProxyWidget {
 public:
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* view) override {
    QWidget* shown = widget();
    if (!shown) return;
    if (frame_.size() != shown->size()) frame_ = QImage(shown->size(), QImage::Format_ARGB32_Premultiplied);
    {
      QPainter onFrame(&frame_);
      QStyleOptionGraphicsItem whole(*option);
      whole.exposedRect = QRectF(QPointF(0, 0), shown->size());
      QGraphicsProxyWidget::paint(&onFrame, &whole, view);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QPointF(0, 0), frame_);
  }

 private:
  QImage frame_;
};

}  // namespace

DeviceWindow::DeviceWindow(QtFrontEnd& frontEnd) : frontEnd_(frontEnd) {
  UpdateTitle();
  // The program's icon, as the desktop's menu shows it: the icon named as
  // the application is, drawn at each size the window manager may ask for.
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    if (QImage drawn = icons::Render(QCoreApplication::applicationName(), size); !drawn.isNull())
      icon.addPixmap(QPixmap::fromImage(drawn));
  setWindowIcon(icon);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  screen_ = new DeviceScreen(frontEnd, nullptr);
  view_ = new QGraphicsView(this);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  view_->setBackgroundBrush(Qt::black);
  // No smoothing: each device pixel becomes a crisp zoom x zoom square.
  view_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  auto* scene = new QGraphicsScene(view_);
  proxy_ = new PixelProxy;
  proxy_->setWidget(screen_);
  scene->addItem(proxy_);
  view_->setScene(scene);
  hint_ = new QLabel(this);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  QPalette palette = hint_->palette();
  palette.setColor(QPalette::WindowText, QColor(0xb8, 0xc0, 0xcc));
  hint_->setPalette(palette);
  hint_->setFont(Look{}.Font(11));
  // The device's reset pin, beside the screen.
  reset_ = new QPushButton(this);
  reset_->setObjectName(QStringLiteral("soft-reset"));
  reset_->setToolTip(QStringLiteral("Soft reset (F12)"));
  reset_->setFocusPolicy(Qt::NoFocus);
  reset_->setFixedSize(12, 12);
  reset_->setStyleSheet(
      QStringLiteral("QPushButton { border: 1px solid #0c0d0f; border-radius: 6px; background: #3a3e46; }"
                     "QPushButton:pressed { background: #7a828f; }"));
  connect(reset_, &QPushButton::clicked, [&frontEnd] { frontEnd.PressResetButton(); });
  RouteKeys();
  FitToScreen();
}

void DeviceWindow::UpdateTitle() {
  QString name = QCoreApplication::applicationName();
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  QStringList parts{name};
  if (const auto& image = image::ImageDir(); !image.empty()) parts << QString::fromStdString(image.filename().string());
  if (const auto home = homescreen::Current()) parts << ToQ(home->name);
  const QString title = parts.join(QStringLiteral(" \u2014 "));
  if (windowTitle() != title) setWindowTitle(title);
}

void DeviceWindow::closeEvent(QCloseEvent* event) {
  closed_ = true;
  event->accept();
}

void DeviceWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0x2a, 0x2d, 0x33));
  painter.setPen(QPen(QColor(0x12, 0x13, 0x16), 2));
  painter.setBrush(QColor(0x1c, 0x1e, 0x22));
  painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 16, 16);
}

}  // namespace host::qt
