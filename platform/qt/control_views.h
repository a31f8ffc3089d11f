// The edit and the combobox as the device draws them, from the window
// model's state (text, caret, selection, scroll position, the dropped list);
// taps on them go to the model as the stylus. Each view carries the text it
// shows as its "text" property.
#pragma once

#include "qt/qt_frontend.h"
#include "windows/host_windows.h"

#include <QWidget>

#include <functional>

namespace host::qt {

// What the three views share: the model's state they show, and the stylus
// given to the model for every tap, drag and double tap on them.
class ControlView : public QWidget {
 public:
  ControlView(QtFrontEnd& frontEnd, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  windows::WindowInfo info_;
  QtFrontEnd& frontEnd_;
};

class EditView : public ControlView {
 public:
  EditView(QtFrontEnd& frontEnd, QWidget* parent);
  void Sync(const windows::WindowInfo& info);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The closed field of a combobox.
class ComboView : public ControlView {
 public:
  ComboView(QtFrontEnd& frontEnd, QWidget* parent);
  void Sync(const windows::WindowInfo& info);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A dropped list, drawn where the model placed it inside the screen. It
// lies over the whole screen, so that every tap while the list is down goes
// to the combobox that holds the stylus, as on the device.
class DroppedListView : public ControlView {
 public:
  DroppedListView(QtFrontEnd& frontEnd, QWidget* screen);
  // Shows the list of `info`, or hides the view without one.
  void Sync(const windows::WindowInfo* info);
  // Where the wheel's scrolling goes (rows down, negative up): by default
  // to the model's combobox; a list outside the model scrolls itself.
  void OnWheel(std::function<void(int rows)> scroll) { wheel_ = std::move(scroll); }

 protected:
  void paintEvent(QPaintEvent*) override;
  // The wheel scrolls the list as its scroll bar would, three items a notch.
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::function<void(int rows)> wheel_;
};

}  // namespace host::qt
