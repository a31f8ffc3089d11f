// Inside the Qt front end: the device window, its screen and what the
// screen shows. One user-interface thread; nothing here is thread-safe.
#pragma once

#include "qt/qt_frontend.h"

#include <winuser.h>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QPushButton;
class QGraphicsProxyWidget;
class QGraphicsView;
class QKeyEvent;
class QLabel;

namespace host::qt {

QString ToQ(const std::u16string& text);
std::u16string FromQ(const QString& text);

// A text of the program's resources (a control's, a menu's, a resource
// softkey's) as the device draws it: "&" marks a mnemonic, which the device
// does not underline, and "&&" is one "&".
QString WithoutMnemonics(const std::u16string& text);
// A text for a Qt button, shown as it stands: Qt would take an "&" in it as
// a mnemonic of its own.
QString ForButton(const QString& text);
// `text` in `width` pixels of `font`: shortened at a letter, with an
// ellipsis, when it is wider.
QString Elided(const QFont& font, const QString& text, int width);

// Colours and sizes of the device's look, scaled with its density.
struct Look {
  double scale = 1.0;  // dpi / 96
  int Px(double at96) const;
  QFont Font(double pixelsAt96, bool bold = false) const;
  QFont ControlFont() const;  // the dialog font: 8 points at the device's density

  static const QColor kTitleTop, kTitleBottom, kBarTop, kBarBottom, kText, kAccent, kFrame, kFace, kFaceDark,
      kReadOnly, kSelection, kWindow, kShade;
};
Look LookNow();  // from the window system's screen

// A key of the menu bar as the screen shows it now.
struct Softkey {
  QString label;
  bool enabled = true;
  std::function<void()> press;
  bool pressed = false;  // held down: its menu is open
};

// Something shown over the dialog that takes the softkeys and the keys for a
// while: a message box, a menu, the file dialog. Topmost gets the input.
class Overlay : public QWidget {
 public:
  using QWidget::QWidget;
  virtual std::vector<Softkey> Softkeys() { return {}; }
  virtual QString Caption() { return {}; }  // empty: the title bar shows the active window's
  // A key pressed while this is topmost; true when it was taken.
  virtual bool Key(int key, Qt::KeyboardModifiers modifiers) { return false; }
  virtual void Relayout() = 0;  // the screen changed size
};

class DialogView;
class TitleBarView;
class MenuBarView;
class HomeScreenView;
class DroppedListView;

class DeviceScreen : public QWidget {
 public:
  explicit DeviceScreen(QtFrontEnd& frontEnd, QWidget* parent);

  // Brings every view up to date with the window model, the shell and the
  // overlays. Cheap when nothing changed.
  void Sync();
  void MarkDirty() { dirty_ = true; }
  bool DialogUp() const;

  void PushOverlay(Overlay* overlay);
  void PopOverlay(Overlay* overlay);
  Overlay* TopOverlay() const { return overlays_.empty() ? nullptr : overlays_.back(); }
  // The softkey `index` (0 left, 1 right) as the bar shows it now, pressed as
  // a tap on it would press it.
  void PressSoftkey(int index);
  std::vector<Softkey> ShownSoftkeys() const;  // what the menu bar shows now

  void SetWaiting(bool waiting);
  // The boot screen covers everything while the device starts.
  void SetBooting(bool booting);
  bool booting() const { return booting_; }
  // The home screen is shown and nothing of a program covers it.
  bool HomeUp() const;
  // The time the title bar shows now, or empty when it shows none.
  QString ClockShown() const;
  QtFrontEnd& frontEnd() { return frontEnd_; }
  QSize DeviceSize() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void SyncBubble();
  void LayOutOverlays();

  QtFrontEnd& frontEnd_;
  bool dirty_ = true;
  bool booting_ = false;
  int minute_ = -1;  // the device clock's minute the home screen last showed
  HomeScreenView* home_ = nullptr;
  QSize size_;
  TitleBarView* title_;
  MenuBarView* menuBar_;
  DroppedListView* list_;
  std::map<HWND, DialogView*> dialogs_;
  std::vector<Overlay*> overlays_;
  QWidget* bubble_ = nullptr;
  QLabel* bubbleTitle_ = nullptr;
  QLabel* bubbleBody_ = nullptr;
  std::u16string bubbleKey_;
  QWidget* waitCursor_ = nullptr;
};

// The desktop window: the screen in a device frame, with the key hint. The
// screen shows each device pixel as zoom x zoom host pixels.
class DeviceWindow : public QWidget {
 public:
  static constexpr int kMaxZoom = 8;

  explicit DeviceWindow(QtFrontEnd& frontEnd);
  DeviceScreen* screen() { return screen_; }
  void FitToScreen();  // the device turned or was resized
  bool closed() const { return closed_; }
  // 1 to kMaxZoom; 0 asks for the largest that fits the host screen.
  void SetZoom(int zoom);
  int zoom() const { return shownZoom_; }
  // The emulator's own keys (softkeys, turning, reset, zoom); true when taken.
  bool HardwareKey(const QKeyEvent& key, bool down);
  QGraphicsView* view() { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  int FittingZoom(QSize device) const;

  QtFrontEnd& frontEnd_;
  DeviceScreen* screen_;
  QGraphicsView* view_;  // shows the screen at the zoom, pixel for pixel
  QGraphicsProxyWidget* proxy_;
  QLabel* hint_;
  QPushButton* reset_;  // the soft-reset button on the frame
  bool closed_ = false;
  int zoom_ = 0;       // asked for; 0: fit
  int shownZoom_ = 1;  // in force
};

// Shows an overlay for as long as it lives: it comes down also when a device
// restart unwinds past the loop that shows it.
class OverlayShown {
 public:
  OverlayShown(DeviceScreen& screen, Overlay& overlay) : screen_(screen), overlay_(overlay) {
    screen_.PushOverlay(&overlay_);
  }
  ~OverlayShown() { screen_.PopOverlay(&overlay_); }
  OverlayShown(const OverlayShown&) = delete;
  OverlayShown& operator=(const OverlayShown&) = delete;

 private:
  DeviceScreen& screen_;
  Overlay& overlay_;
};

// Overlays the front end opens.
class MessageBoxView;
class MenuView;
class FileDialogView;

// Runs a nested event loop until `done` says so or the window closes.
// Queued work of the window system runs meanwhile.
void RunNestedLoop(QtFrontEnd& frontEnd, const std::function<bool()>& done);

}  // namespace host::qt
