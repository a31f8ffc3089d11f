// Host side of the restart service. A restart of the emulated device ends the
// running program the way a real restart does, from wherever it asked, but as
// a controlled unwind: KernelIoControl(IOCTL_HAL_REBOOT) throws DeviceRestart,
// and the platform's application runner catches it and ends the program.
// Nothing of the program runs after the request.
#pragma once

#include <functional>

namespace host {

// Not an std::exception, so that no catch of the program's stops it. Only the
// platform's runner catches it.
class DeviceRestart {};

namespace restart {

// Runs `program` until it returns or the device restarts; true on a restart.
bool RunUntilRestart(const std::function<void()>& program);

// The device's soft-reset button: the device restarts from wherever it is,
// as on a successful IOCTL_HAL_REBOOT (this throws DeviceRestart).
[[noreturn]] void PressResetButton();

// Restarts since the process began (tests compare before and after).
unsigned RestartCount();

// Test hook: while set, IOCTL_HAL_REBOOT fails with ERROR_NOT_SUPPORTED, as on
// a device without the service, and the program goes on.
void SetRestartFails(bool fails);

}  // namespace restart
}  // namespace host
