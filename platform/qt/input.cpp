#include "qt/input.h"

#include "qt/device_screen.h"
#include "windows/host_windows.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace host::qt {

namespace {

UINT NamedKey(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  return 0;
}

// The virtual key of a Qt key, or VK_PACKET with the character in the high
// word when the host's layout gives a character no device key makes.
UINT VirtualKey(const QKeyEvent& key, const windows::KeyModifiers& modifiers) {
  if (UINT named = NamedKey(key.key())) return named;
  const int k = key.key();
  const QString text = key.text();
  const bool letter = k >= Qt::Key_A && k <= Qt::Key_Z, digit = k >= Qt::Key_0 && k <= Qt::Key_9;
  if ((letter || digit) && (modifiers.control || modifiers.alt)) return static_cast<UINT>(k);
  // A letter whose character is what the device would make of it with the
  // Shift state; anything else (Caps Lock, other layouts) goes as itself.
  if (letter) {
    const QChar expected = modifiers.shift ? QChar(k) : QChar(k).toLower();
    if (text.size() == 1 && text.at(0) == expected) return static_cast<UINT>(k);
  }
  if (digit && text == QString(QChar(k))) return static_cast<UINT>(k);
  if (text.size() == 1 && text.at(0).isPrint()) return MAKELONG(VK_PACKET, text.at(0).unicode());
  return 0;
}

windows::KeyModifiers ModifiersOf(Qt::KeyboardModifiers m) {
  return windows::KeyModifiers{(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0};
}

}  // namespace

QPoint ToDevicePixels(const QWidget* widget, const QPointF& position) {
  // The screen's widgets stand in device pixels inside it, however it is shown.
  const QWidget* screen = widget;
  while (screen && !dynamic_cast<const DeviceScreen*>(screen)) screen = screen->parentWidget();
  const QPoint local = position.toPoint();
  return screen ? widget->mapTo(screen, local) : local;
}

bool DeliverKey(QtFrontEnd& frontEnd, const QKeyEvent& key, bool down) {
  windows::KeyModifiers modifiers = ModifiersOf(key.modifiers());
  if (key.key() == Qt::Key_Backtab) modifiers.shift = true;
  const UINT vk = VirtualKey(key, modifiers);
  if (!vk) return false;
  // A held key repeats its press, as on the device; the releases between go.
  if (!down && key.isAutoRepeat()) return true;
  if (!down && LOWORD(vk) == VK_PACKET) return true;
  frontEnd.Post([vk, down, modifiers] { windows::PostKey(vk, down, modifiers); });
  return true;
}

void DeliverStylus(QtFrontEnd& frontEnd, const QWidget* widget, const QMouseEvent& event, UINT message) {
  if (message == WM_MOUSEMOVE && !(event.buttons() & Qt::LeftButton)) return;
  if (message != WM_MOUSEMOVE && event.button() != Qt::LeftButton) return;
  const QPoint at = ToDevicePixels(widget, event.position());
  const windows::KeyModifiers modifiers = ModifiersOf(event.modifiers());
  frontEnd.Post([message, at, modifiers] { windows::PostMouse(message, POINT{at.x(), at.y()}, modifiers); });
}

}  // namespace host::qt
