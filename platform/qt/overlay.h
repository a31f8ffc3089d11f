// What the device screen shows over the dialog for a while, taking the
// softkeys and the keys: a message box, a menu, the file dialog.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace host::qt {

class QtFrontEnd;

// A key of the menu bar as the screen shows it now.
struct Softkey {
  QString label;
  bool enabled = true;
  std::function<void()> press;
  bool pressed = false;  // held down: its menu is open
};

// Topmost gets the input.
class Overlay : public QWidget {
 public:
  using QWidget::QWidget;
  virtual std::vector<Softkey> Softkeys() { return {}; }
  virtual QString Caption() { return {}; }  // empty: the title bar shows the active window's
  // A key pressed while this is topmost; true when it was taken.
  virtual bool Key(int key, Qt::KeyboardModifiers modifiers) { return false; }
  virtual void Relayout() = 0;  // the screen changed size
  // Closes it as the Start key closes what it opened (a menu); false for
  // what the Start key leaves open.
  virtual bool Dismiss() { return false; }
};

// The work area, between the bars: where the overlays lie.
QRect WorkRect();

// Runs a nested event loop until `done` says so or the window closes.
// Queued work of the window system runs meanwhile.
void RunNestedLoop(QtFrontEnd& frontEnd, const std::function<bool()>& done);

}  // namespace host::qt
