// The host's keyboard and mouse as the device's keys and stylus: Qt's events
// become the window system's posted key and stylus messages.
#pragma once

#include "qt/qt_frontend.h"

#include <winuser.h>

#include <QPoint>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace host::qt {

// Where a position in `widget` (one of the device screen's own widgets)
// lies on the device's screen, in device pixels.
QPoint ToDevicePixels(const QWidget* widget, const QPointF& position);

// Records a key for the program: WM_KEYDOWN or WM_KEYUP (with their
// virtual-key codes and the modifiers GetKeyState reads) to the model's
// focused window. False for a key the device has no equivalent of.
bool DeliverKey(QtFrontEnd& frontEnd, const QKeyEvent& key, bool down);

// Records a stylus event in `widget` for the program, as `message`
// (WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK).
void DeliverStylus(QtFrontEnd& frontEnd, const QWidget* widget, const QMouseEvent& event, UINT message);

}  // namespace host::qt
