// The emulated device's screen in the Qt front end: it mirrors the window
// model (the title bar, the dialogs, the menu bar), the home screen, the
// shell's bubble and the overlays the front end shows. One user-interface
// thread; nothing here is thread-safe.
#pragma once

#include "qt/look.h"
#include "qt/overlay.h"
#include "qt/qt_frontend.h"

#include <winuser.h>

#include <QString>
#include <QWidget>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace host::qt {

class BubbleView;
class DialogView;
class DroppedListView;
class HomeScreenView;
class MenuBarView;
class TitleBarView;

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
  // The overlay that takes the input: the uppermost, unless a program's
  // window opened since stands above it (one started from the Start menu
  // over File Explorer or a box); null when none does.
  Overlay* TopOverlay() const;
  // The Start mark or a Start key: closes the Start menu where it is open,
  // else opens it over whatever runs, as on the device. Nothing while the
  // device boots or runs no home screen.
  void PressStart();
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
  // What the bars show: the topmost thing's caption and softkeys.
  struct Bars {
    QString caption;
    bool ok = false;
    std::vector<Softkey> keys;
  };

  void FollowScreenSize(const Look& look);
  // An overlay and the windows that were there when it came up: it stands
  // above those, and below any opened since.
  struct Layer {
    Overlay* overlay;
    std::set<HWND> beneath;
  };
  // How many overlays stand below `window`.
  size_t LevelOf(HWND window) const;
  // The home screen and the dialogs as the model has them; the dialogs'
  // views, lowest first, each with its level.
  std::vector<std::pair<size_t, QWidget*>> SyncWindows();
  // Everything in its place, lowest first: the dialogs and the overlays by
  // level, the bubble over the uppermost dialog, then the bars.
  void Stack(const std::vector<std::pair<size_t, QWidget*>>& dialogs);
  Bars TopmostBars() const;
  std::vector<Softkey> BubbleSoftkeys() const;
  std::vector<Softkey> MenuBarSoftkeys() const;
  void SyncBars(const Look& look);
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
  std::vector<Layer> overlays_;
  BubbleView* bubble_ = nullptr;
  QWidget* waitCursor_ = nullptr;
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

}  // namespace host::qt
