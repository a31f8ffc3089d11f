// KernelIoControl: the one kernel request the emulated device serves is the
// restart.
#include "restart/host_restart.h"

#include "frontend/frontend.h"

#include <atomic>

#include <pkfuncs.h>

namespace {
std::atomic<unsigned> restarts{0};
std::atomic<bool> restartFails{false};
}  // namespace

namespace host::restart {

bool RunUntilRestart(const std::function<void()>& program) {
  try {
    program();
  } catch (const DeviceRestart&) {
    return true;
  }
  return false;
}

[[noreturn]] void PressResetButton() {
  restarts.fetch_add(1);
  if (FrontEnd* frontEnd = CurrentFrontEnd()) frontEnd->DeviceRestarted();
  throw DeviceRestart();
}

unsigned RestartCount() { return restarts.load(); }

void SetRestartFails(bool fails) { restartFails.store(fails); }

}  // namespace host::restart

// IOCTL_HAL_REBOOT takes no buffers; on success it does not return, as on the
// device. Every other code is a service this device does not have.
BOOL KernelIoControl(DWORD ioControlCode, LPVOID inBuf, DWORD inBufSize, LPVOID outBuf, DWORD outBufSize,
                     LPDWORD bytesReturned) {
  if (ioControlCode != IOCTL_HAL_REBOOT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (inBuf || inBufSize || outBuf || outBufSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (restartFails.load()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  host::restart::PressResetButton();
}
