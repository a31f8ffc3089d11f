/*
 * Connects the window system's front-end calls to one DeviceWindow and the DeviceScreen inside it.
 * Change notices mostly set a flag or state on the screen and return. The modal calls first Sync
 * the screen, then show an overlay over it and block until the user has answered or the loop ends.
 * MessageBox and Run hold that overlay and its nested loop themselves, while PickMenuItem leaves
 * both to MenuView::Pick.
 */
#include "qt/qt_frontend.h"

#include "qt/device_screen.h"
#include "qt/device_window.h"
#include "qt/file_dialog_view.h"
#include "qt/menu_view.h"
#include "qt/message_box_view.h"
#include "windows/host_windows.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>

namespace host::qt {

QtFrontEnd::QtFrontEnd() {
  // Every text of the screen is in the device's face; a default of another
  // family would be looked up through fontconfig as well, for nothing.
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("DejaVu Sans"));
  QApplication::setFont(font);
  window_ = std::make_unique<DeviceWindow>(*this);
}

// Defaulted here because the header only forward-declares DeviceWindow, and unique_ptr needs the
// complete type to delete it.
QtFrontEnd::~QtFrontEnd() = default;

void QtFrontEnd::Show() {
  window_->FitToScreen();
  window_->show();
}

QWidget* QtFrontEnd::screen() { return window_->screen(); }

QWidget* QtFrontEnd::desktopWindow() { return window_.get(); }

bool QtFrontEnd::closed() const { return window_->closed(); }

void QtFrontEnd::SetZoom(int zoom) { window_->SetZoom(zoom); }

int QtFrontEnd::zoom() const { return window_->zoom(); }

// Only marks the screen, so a burst of changes costs one update at the next Sync.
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

void QtFrontEnd::HomeScreenShown() {
  window_->screen()->SetBooting(false);
  window_->UpdateTitle();
}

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
    // The inner scope takes the box down before the result is read; the destructor also does so
    // when a restart unwinds through the loop.
    OverlayShown shown(*screen, view);
    // Must follow the push, since the first-frame call expects the box on the screen. The text is
    // kept only if this box triggered that call.
    if (EndHereIfFirstFrame()) firstBoxText_ = text;
    RunNestedLoop(*this, [&] { return view.answered(); });
  }
  // The loop also ends when the window closes, leaving no answer; CloseResult then supplies one.
  return view.answered() ? view.result() : view.CloseResult();
}

UINT QtFrontEnd::PickMenuItem(HMENU menu, UINT, int x, int y, HWND) {
  // 0 reads as a dismissed menu, so no command runs while the run is ending.
  if (ending()) return 0;
  DeviceScreen* screen = window_->screen();
  screen->Sync();
  return MenuView::Pick(*screen, menu, x, y);
}

bool QtFrontEnd::Run(FileDialog& dialog) {
  // False means the dialog was never shown; a cancelled one still returns true.
  if (closed()) return false;
  DeviceScreen* screen = window_->screen();
  screen->Sync();
  FileDialogView view(*screen, dialog);
  {
    OverlayShown shown(*screen, view);
    EndHereIfFirstFrame();
    RunNestedLoop(*this, [&] { return dialog.done(); });
  }
  // A loop ended by the closing window leaves the dialog undecided, so it is cancelled before the
  // caller reads it.
  if (!dialog.done()) dialog.Cancel();
  return true;
}

}  // namespace host::qt
