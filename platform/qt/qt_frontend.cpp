#include "qt/qt_frontend.h"

#include "image/host_files.h"
#include "qt/application.h"
#include "qt/input.h"
#include "qt/overlays.h"
#include "qt/screen.h"
#include "restart/host_restart.h"
#include "windows/host_windows.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cstdio>
#include <cstring>

namespace host::qt {

QString ToQ(const std::u16string& text) { return QString::fromStdU16String(text); }
std::u16string FromQ(const QString& text) { return text.toStdU16String(); }

QString WithoutMnemonics(const std::u16string& text) {
  QString shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 == text.size()) break;
      ++i;  // the letter it marks, or the second of "&&"
    }
    shown += QChar(text[i]);
  }
  return shown;
}

QString ForButton(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

QString Elided(const QFont& font, const QString& text, int width) {
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

// ---- The look ----

const QColor Look::kTitleTop{0x3c, 0x74, 0xc9};
const QColor Look::kTitleBottom{0x12, 0x3f, 0x8c};
const QColor Look::kBarTop{0x35, 0x3d, 0x4a};
const QColor Look::kBarBottom{0x10, 0x14, 0x1b};
const QColor Look::kText{0x1a, 0x1a, 0x1a};
const QColor Look::kAccent{0x1a, 0x52, 0xa8};
const QColor Look::kFrame{0x8a, 0x9b, 0xb4};
const QColor Look::kFace{0xf4, 0xf6, 0xf9};
const QColor Look::kFaceDark{0xd9, 0xdf, 0xe8};
const QColor Look::kReadOnly{0xee, 0xf0, 0xf3};
const QColor Look::kSelection{0x2f, 0x6b, 0xd0};
const QColor Look::kWindow{0xff, 0xff, 0xff};
const QColor Look::kShade{0x00, 0x00, 0x00, 0x60};

int Look::Px(double at96) const { return std::max(1, static_cast<int>(at96 * scale + 0.5)); }

QFont Look::Font(double pixelsAt96, bool bold) const {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(Px(pixelsAt96));
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// The dialog font is 8 points; DejaVu runs wider than the device's own face,
// so it is set a little smaller to keep the texts inside their controls.
QFont Look::ControlFont() const { return Font(10.0); }

Look LookNow() {
  Look look;
  look.scale = windows::GetScreen().dpi / 96.0;
  return look;
}

// ---- Nested loops ----

void RunNestedLoop(QtFrontEnd& frontEnd, const std::function<bool()>& done) {
  auto idle = frontEnd.StartIdleTimer();
  while (!done() && !frontEnd.ending()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    // A worker's call queued for the user-interface thread runs here too.
    windows::PumpPending();
    // The device turns under a box or a menu too.
    frontEnd.DeliverDeviceInput();
  }
}

// ---- The desktop window ----

namespace {

// Keys go to the model, never to the mirror widgets themselves, so that the
// window system decides what they do. The handler only records them: first
// the emulator's own keys, then what is shown over the dialog, then the
// device's keyboard (DeliverKey).
class KeyRouter : public QObject {
 public:
  KeyRouter(QtFrontEnd& frontEnd, DeviceWindow& window) : QObject(&window), frontEnd_(frontEnd), window_(window) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const bool down = event->type() == QEvent::KeyPress;
    if (!down && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    // The screen is its own window inside the view that zooms it.
    if (!widget || (widget->window() != &window_ && widget->window() != window_.screen())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (window_.HardwareKey(*key, down)) return true;
    if (Overlay* overlay = window_.screen()->TopOverlay()) return down ? overlay->Key(key->key(), key->modifiers()) : false;
    return DeliverKey(frontEnd_, *key, down);
  }

 private:
  QtFrontEnd& frontEnd_;
  DeviceWindow& window_;
};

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
  setWindowTitle(QStringLiteral("Device"));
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
  reset_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #0c0d0f; border-radius: 6px; background: #3a3e46; }"
                                       "QPushButton:pressed { background: #7a828f; }"));
  connect(reset_, &QPushButton::clicked, [&frontEnd] { frontEnd.PressResetButton(); });
  qApp->installEventFilter(new KeyRouter(frontEnd, *this));
  FitToScreen();
}

// Taken on press and release alike; each acts once, on its press.
bool DeviceWindow::HardwareKey(const QKeyEvent& key, bool down) {
  const bool ctrl = key.modifiers() & Qt::ControlModifier;
  const bool act = down && !key.isAutoRepeat();
  switch (key.key()) {
    case Qt::Key_F1:
    case Qt::Key_F2:
      if (act) screen_->PressSoftkey(key.key() == Qt::Key_F1 ? 0 : 1);
      return true;
    case Qt::Key_F9:
      if (act) frontEnd_.PostDeviceInput([] { windows::RotateScreen(); });
      return true;
    case Qt::Key_R:
      if (!ctrl) return false;
      if (act) frontEnd_.PostDeviceInput([] { windows::RotateScreen(); });
      return true;
    case Qt::Key_F12:  // the soft-reset button, whatever is shown: under a box too
      if (act) frontEnd_.PressResetButton();
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the plus key without Shift
      if (!ctrl) return false;
      // No further than the host screen holds: past it the softkeys go out
      // of reach. A larger --zoom stays as asked.
      if (act && shownZoom_ < FittingZoom(screen_->DeviceSize() * windows::ProgramScale())) SetZoom(shownZoom_ + 1);
      return true;
    case Qt::Key_Minus:
      if (!ctrl) return false;
      if (act) SetZoom(std::max(1, shownZoom_ - 1));
      return true;
    default: return false;
  }
}

void DeviceWindow::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 0, kMaxZoom);
  FitToScreen();
}

namespace {
constexpr int kBezel = 18, kHintHeight = 34;
}

// The largest whole multiple of the device's pixels that fits the host
// screen's room with the frame around it; 1 when not even that fits.
int DeviceWindow::FittingZoom(QSize device) const {
  QScreen* desktop = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
  if (!desktop) return 1;
  // Room for the window manager's own frame as well.
  const QSize room = desktop->availableGeometry().size() - QSize(2 * kBezel + 16, 2 * kBezel + kHintHeight + 48);
  const int fits = std::min(room.width() / std::max(1, device.width()), room.height() / std::max(1, device.height()));
  return std::clamp(fits, 1, kMaxZoom);
}

// The frame: a dark bezel around the screen, the hint below it.
void DeviceWindow::FitToScreen() {
  screen_->Sync();
  const QSize program = screen_->DeviceSize();
  // A program without the high-resolution marker draws in fewer pixels than
  // the device has; the device scales them up.
  const int programScale = windows::ProgramScale();
  shownZoom_ = zoom_ ? zoom_ : FittingZoom(program * programScale);
  const int factor = shownZoom_ * programScale;
  const QSize shown = program * factor;
  view_->resetTransform();
  view_->scale(factor, factor);
  view_->scene()->setSceneRect(0, 0, program.width(), program.height());
  view_->setGeometry(kBezel, kBezel, shown.width(), shown.height());
  hint_->setText(QStringLiteral("F1 / F2 softkeys \u00b7 F9 or Ctrl+R turns \u00b7 Ctrl+plus / minus zoom (%1\u00d7)"
                                " \u00b7 F12 soft reset")
                     .arg(shownZoom_));
  hint_->setGeometry(4, kBezel + shown.height() + 2, shown.width() + 2 * kBezel - 8, kHintHeight);
  reset_->move(shown.width() + kBezel + (kBezel - reset_->width()) / 2, kBezel + shown.height() - reset_->height() - 4);
  setFixedSize(shown.width() + 2 * kBezel, kBezel + shown.height() + kHintHeight + kBezel / 2);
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

// ---- The front end ----

QtFrontEnd::QtFrontEnd() {
  // Every text of the screen is in the device's face; a default of another
  // family would be looked up through fontconfig as well, for nothing.
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("DejaVu Sans"));
  QApplication::setFont(font);
  window_ = std::make_unique<DeviceWindow>(*this);
}

QtFrontEnd::~QtFrontEnd() = default;

void QtFrontEnd::Show() {
  window_->FitToScreen();
  window_->show();
}

QWidget* QtFrontEnd::screen() { return window_->screen(); }

QWidget* QtFrontEnd::desktopWindow() { return window_.get(); }

bool QtFrontEnd::closed() const { return window_->closed(); }

void QtFrontEnd::Post(std::function<void()> input) { pending_.push_back(std::move(input)); }

void QtFrontEnd::PostDeviceInput(std::function<void()> input) { devicePending_.push_back(std::move(input)); }

void QtFrontEnd::PressResetButton() { resetPressed_ = true; }

void QtFrontEnd::DeliverDeviceInput() {
  // The restart unwinds through whatever runs, which must not be one of Qt's
  // event handlers (a submenu's loop runs inside one): then it waits until
  // that loop is left.
  if (resetPressed_ && Application::DispatchDepth() == 0) {
    resetPressed_ = false;
    devicePending_.clear();
    restart::PressResetButton();
  }
  if (devicePending_.empty()) return;
  while (!devicePending_.empty()) {
    std::function<void()> input = std::move(devicePending_.front());
    devicePending_.pop_front();
    input();
  }
  window_->screen()->MarkDirty();
  window_->screen()->Sync();
}

void QtFrontEnd::SetZoom(int zoom) { window_->SetZoom(zoom); }

int QtFrontEnd::zoom() const { return window_->zoom(); }

// The window system's modal loop called WaitForInput, which returned from
// Qt's event processing first: no Qt handler is on the stack. The input may
// run a whole command, nested loops included, or end in a restart's unwind.
void QtFrontEnd::DeliverOne() {
  std::function<void()> input = std::move(pending_.front());
  pending_.pop_front();
  input();
  window_->screen()->MarkDirty();
  window_->screen()->Sync();
}

void QtFrontEnd::RunIdle() {
  if (!idle_) return;
  window_->screen()->Sync();
  idle_();
}

void QtFrontEnd::SetIdleHook(std::function<void()> step) { idle_ = std::move(step); }

std::unique_ptr<QTimer> QtFrontEnd::StartIdleTimer() {
  if (!idle_) return nullptr;
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(5);
  QObject::connect(timer.get(), &QTimer::timeout, [this] { RunIdle(); });
  timer->start();
  return timer;
}

void QtFrontEnd::EndAtFirstFrame(std::function<void()> onFirstFrame) { onFirstFrame_ = std::move(onFirstFrame); }

void QtFrontEnd::EndAtHomeFrame(std::function<void()> onHomeFrame) { onHomeFrame_ = std::move(onHomeFrame); }

void QtFrontEnd::SaveScreenshot() {
  // Encoded in memory, then put in place in one step: a full disk or the
  // file-size limit leaves what stood there, not half a picture.
  QByteArray png;
  QBuffer buffer(&png);
  const bool encoded = buffer.open(QIODevice::WriteOnly) && Grab().save(&buffer, "PNG");
  const int failed = encoded ? image::ReplaceFile(screenshot_, std::string_view(png.constData(), png.size())) : 0;
  if (encoded && failed == 0) {
    screenshotTaken_ = true;
  } else {
    screenshotError_ = "cannot write the screenshot \"" + screenshot_.string() + "\": " +
                       (encoded ? std::strerror(failed) : "the picture could not be encoded");
  }
}

void QtFrontEnd::SetScreenshot(const std::filesystem::path& file) {
  screenshot_ = file;
  EndAtFirstFrame([this] { SaveScreenshot(); });
}

void QtFrontEnd::SetHomeScreenshot(const std::filesystem::path& file) {
  screenshot_ = file;
  EndAtHomeFrame([this] { SaveScreenshot(); });
}

QImage QtFrontEnd::Grab() {
  DeviceScreen* screen = window_->screen();
  screen->Sync();
  QImage image = screen->grab(QRect(QPoint(0, 0), screen->DeviceSize())).toImage();
  // In the device's own pixels, whatever the zoom.
  const int scale = windows::ProgramScale();
  if (scale > 1) image = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return image;
}

bool QtFrontEnd::EndHereIfFirstFrame() { return EndAt(onFirstFrame_); }

bool QtFrontEnd::EndAt(std::function<void()>& frameCall) {
  if (!frameCall) return false;
  DeviceScreen* screen = window_->screen();
  screen->MarkDirty();
  screen->Sync();
  // Paint it once for real.
  if (window_->isVisible()) screen->repaint();
  auto call = std::move(frameCall);
  frameCall = nullptr;
  call();
  endRequested_ = true;
  return true;
}

bool QtFrontEnd::WaitForInput(std::chrono::milliseconds timeout) {
  DeviceScreen* screen = window_->screen();
  if (closed() || endRequested_) return false;
  DeliverDeviceInput();
  screen->Sync();
  // The dialog waits for the user: it is up.
  if (screen->DialogUp() && EndHereIfFirstFrame()) return false;
  if (screen->HomeUp() && EndAt(onHomeFrame_)) return false;
  // Input recorded earlier goes first, one piece per call, so that the modal
  // loop sees whether its dialog ended before the next.
  if (!pending_.empty()) {
    DeliverOne();
    return true;
  }
  if (woken_.exchange(false)) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  {
    auto idle = StartIdleTimer();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(static_cast<int>(std::min<long long>(timeout.count(), INT_MAX)));
    while (pending_.empty() && !closed() && !endRequested_) {
      if (woken_.exchange(false)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return true;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
      DeliverDeviceInput();
      screen->Sync();
    }
  }  // the idle timer stops: loops the input opens run their own
  if (closed() || endRequested_) return false;
  DeliverOne();
  return true;
}

void QtFrontEnd::Wake() {
  woken_.store(true);
  // Any thread: a queued call makes the waiting loop look again.
  QMetaObject::invokeMethod(window_.get(), [] {}, Qt::QueuedConnection);
}

void QtFrontEnd::WindowChanged(HWND, WindowChange) { window_->screen()->MarkDirty(); }

void QtFrontEnd::BubblesChanged() { window_->screen()->MarkDirty(); }

void QtFrontEnd::ScreenChanged() {
  window_->screen()->MarkDirty();
  // Not from inside the window system's call: the frame follows once the
  // turn has finished.
  QMetaObject::invokeMethod(window_.get(), [this] { window_->FitToScreen(); }, Qt::QueuedConnection);
}

void QtFrontEnd::WaitCursorChanged(bool waiting) { window_->screen()->SetWaiting(waiting); }

void QtFrontEnd::DeviceRestarted() {
  restarted_ = true;
  window_->screen()->SetBooting(true);
}

void QtFrontEnd::DeviceBooting() { window_->screen()->SetBooting(true); }

void QtFrontEnd::HomeScreenShown() { window_->screen()->SetBooting(false); }

void QtFrontEnd::Beeped(UINT) { QApplication::beep(); }

std::u16string QtFrontEnd::ClipboardText() { return FromQ(QGuiApplication::clipboard()->text()); }

void QtFrontEnd::SetClipboardText(const std::u16string& text) { QGuiApplication::clipboard()->setText(ToQ(text)); }

int QtFrontEnd::TextWidth(const std::u16string& text) {
  return QFontMetrics(LookNow().ControlFont()).horizontalAdvance(ToQ(text));
}

int QtFrontEnd::MessageBox(HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
  DeviceScreen* screen = window_->screen();
  screen->Sync();
  MessageBoxView view(*screen, ToQ(text), ToQ(caption), type);
  {
    OverlayShown shown(*screen, view);
    if (EndHereIfFirstFrame()) firstBoxText_ = text;
    RunNestedLoop(*this, [&] { return view.answered(); });
  }
  return view.answered() ? view.result() : view.CloseResult();
}

UINT QtFrontEnd::PickMenuItem(HMENU menu, UINT, int x, int y, HWND) {
  if (ending()) return 0;
  DeviceScreen* screen = window_->screen();
  screen->Sync();
  return MenuView::Pick(*screen, menu, x, y);
}

bool QtFrontEnd::Run(FileDialog& dialog) {
  if (closed()) return false;
  DeviceScreen* screen = window_->screen();
  screen->Sync();
  FileDialogView view(*screen, dialog);
  {
    OverlayShown shown(*screen, view);
    EndHereIfFirstFrame();
    RunNestedLoop(*this, [&] { return dialog.done(); });
  }
  if (!dialog.done()) dialog.Cancel();
  return true;
}

}  // namespace host::qt
