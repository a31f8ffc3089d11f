// The Qt 6 Widgets front end: the emulated device's screen in a desktop
// window. It mirrors the window model (title bar, the active dialog's
// controls, the menu bar), shows message boxes, menus, the notification
// bubble, the wait cursor and the file dialogs in the device's style, and
// feeds the user's input back through the window system's input helpers.
//
// Qt's event handlers only record the user's input; WaitForInput delivers it
// after Qt's event processing has returned, on the window system's own
// stack, so that the program's commands (message boxes, nested loops, a
// device restart's unwind) never run inside Qt's event dispatch. The front
// end's own modal things (message boxes, menus, the file dialog) run nested
// Qt loops and only answer; they call nothing of the program.
//
// Needs a QApplication; everything runs on the user-interface thread except
// Wake().
#pragma once

#include "filedialog/file_dialog.h"
#include "frontend/frontend.h"

#include <QImage>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QTimer;
class QWidget;

namespace host::qt {

class DeviceWindow;

class QtFrontEnd : public FrontEnd, public FileDialogPresenter {
 public:
  QtFrontEnd();
  ~QtFrontEnd() override;
  QtFrontEnd(const QtFrontEnd&) = delete;
  QtFrontEnd& operator=(const QtFrontEnd&) = delete;

  // Shows the desktop window (the device in its frame). Screenshots and tests
  // under the offscreen platform need not call it.
  void Show();

  // FrontEnd.
  int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
  bool WaitForInput(std::chrono::milliseconds timeout) override;
  void Wake() override;
  UINT PickMenuItem(HMENU menu, UINT flags, int x, int y, HWND owner) override;
  void WindowChanged(HWND window, WindowChange change) override;
  void BubblesChanged() override;
  void WaitCursorChanged(bool waiting) override;
  void DeviceRestarted() override;
  void DeviceBooting() override;
  void HomeScreenShown() override;
  void Beeped(UINT type) override;
  void ScreenChanged() override;
  std::u16string ClipboardText() override;
  void SetClipboardText(const std::u16string& text) override;
  int TextWidth(const std::u16string& text) override;

  // FileDialogPresenter: the device-style file dialog.
  bool Run(FileDialog& dialog) override;

  // The device screen rendered now, at the device's own pixel size.
  QImage Grab();
  // The widget that is the device screen (device pixels, unscaled). Its
  // children carry object names: "control-<id>" for the dialog's controls,
  // "titlebar", "menubar", "softkey-0"/"softkey-1", "caption-ok",
  // "messagebox" (with "messagebox-text"), "bubble" (with "bubble-title",
  // "bubble-body"), "filedialog" (with "filedialog-list", "filedialog-folder",
  // "filedialog-filter", "filedialog-name", "filedialog-up"), "waitcursor".
  QWidget* screen();
  // The desktop window that shows the screen in its frame; closing it ends
  // the run.
  QWidget* desktopWindow();

  // Ends the run the first time the front end waits for the user with a
  // dialog up and painted: calls `onFirstFrame` and then makes WaitForInput
  // return false, so the dialog ends as cancelled.
  void EndAtFirstFrame(std::function<void()> onFirstFrame);
  // Whatever waits for the user first counts: the dialog, a message box, a
  // menu or a file dialog. A message box then ends as closed without an
  // answer, and firstBoxText() holds its text.
  // Saves the first frame as a PNG and ends the run (see EndAtFirstFrame).
  // screenshotError() says what went wrong, empty when the file was written.
  void SetScreenshot(const std::filesystem::path& file);
  // Saves the home screen as a PNG once it is shown and painted, and ends the
  // run the same way.
  void SetHomeScreenshot(const std::filesystem::path& file);
  // Calls `onHomeFrame` the first time the front end waits with the home
  // screen shown and uncovered, then ends the run.
  void EndAtHomeFrame(std::function<void()> onHomeFrame);
  bool screenshotTaken() const { return screenshotTaken_; }
  const std::string& screenshotError() const { return screenshotError_; }
  const std::u16string& firstBoxText() const { return firstBoxText_; }

  // Each device pixel as zoom x zoom pixels of the desktop window, 1 to 8; 0
  // (the default) the largest that fits the host screen.
  void SetZoom(int zoom);
  int zoom() const;

  // For tests that drive the screen: runs `step` each time the front end
  // waits for the user (in the dialog, a message box, a menu or a file
  // dialog), after the screen is brought up to date.
  void SetIdleHook(std::function<void()> step);

  bool deviceRestarted() const { return restarted_; }
  bool closed() const;

  // Records input for the program (a call of the window system's or the
  // shell's input helpers); WaitForInput delivers it, in order, outside Qt's
  // event handlers.
  void Post(std::function<void()> input);
  // Input for the device itself (turning the screen): delivered by every loop
  // that waits for the user, the front end's own modal ones included, so it
  // acts at once whatever is shown; still outside Qt's event handlers.
  void PostDeviceInput(std::function<void()> input);
  // The device's soft-reset button: the device restarts from wherever it is,
  // under a box, a menu or the file dialog too.
  void PressResetButton();
  // The Start menu asked for (the Start mark, a Start key): it opens from
  // whatever loop waits for the user next, over a box or the file dialog too.
  void PressStart();
  // Delivers the device's own input; `programInputFirst` where the loop also
  // delivers the program's, which the Start menu then waits for.
  void DeliverDeviceInput(bool programInputFirst = false);
  // Input recorded and not yet delivered.
  bool inputPending() const { return !pending_.empty() || !devicePending_.empty() || resetPressed_ || startPressed_; }
  // Called by what waits for the user, once it is on the screen: makes the
  // first-frame call, and the run ends. False when no such call is pending.
  bool EndHereIfFirstFrame();
  // The window closed, or the run is ending at its first frame.
  bool ending() const { return closed() || endRequested_; }
  // Each loop that waits for the user runs the idle hook from a timer of its
  // own: Qt does not fire a timer again while its last shot still runs, and a
  // step may open a nested loop. Null without a hook.
  std::unique_ptr<QTimer> StartIdleTimer();

 private:
  void RunIdle();
  void DeliverOne();
  // Makes a pending frame call with the screen up to date and painted; the
  // run then ends.
  bool EndAt(std::function<void()>& frameCall);
  void SaveScreenshot();

  std::unique_ptr<DeviceWindow> window_;
  std::atomic<bool> woken_{false};
  bool restarted_ = false;
  bool endRequested_ = false;
  std::function<void()> onFirstFrame_;
  std::function<void()> onHomeFrame_;
  std::filesystem::path screenshot_;
  bool screenshotTaken_ = false;
  std::string screenshotError_;
  std::u16string firstBoxText_;
  std::function<void()> idle_;
  std::deque<std::function<void()>> pending_;  // after window_: dropped first
  std::deque<std::function<void()>> devicePending_;
  bool resetPressed_ = false;
  bool startPressed_ = false;
};

}  // namespace host::qt
