/*
 * Gives the window system's work area as a Qt rectangle.
 */
#include "qt/overlay.h"

#include "qt/look.h"
#include "windows/host_windows.h"

namespace host::qt {

QRect WorkRect() { return ToRect(windows::WorkArea()); }

}  // namespace host::qt
