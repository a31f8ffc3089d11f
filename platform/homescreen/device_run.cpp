// The device's life: boot, the home screen's loop, and a restart that ends
// everything running and boots again.
#include "homescreen/home_internal.h"

#include "frontend/frontend.h"
#include "restart/host_restart.h"
#include "shell/host_shell.h"
#include "system/host_clock.h"
#include "windows/host_windows.h"

#include <cstdio>

namespace host::homescreen {
namespace {

// Runs the home screen's messages until the front end has no more input.
void Loop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// What a restart leaves of the running device: nothing. Threads asleep stay
// asleep for good, windows go without messages, bubbles and queued work
// with them.
void PowerOff() {
  clock::RetireSleepers();
  StopHomeScreen();
  windows::Reset();
  shell::ClearBubbles();
}

}  // namespace

void RunDevice(const BootOptions& options) {
  for (bool first = true;; first = false) {
    if (FrontEnd* frontEnd = CurrentFrontEnd()) frontEnd->DeviceBooting();
    const bool restarted = restart::RunUntilRestart([&] {
      const DeviceData data = options.data ? options.data() : DeviceData{};
      if (!StartHomeScreen(data)) std::fputs("the device has no home screen\n", stderr);
      if (FrontEnd* frontEnd = CurrentFrontEnd()) frontEnd->HomeScreenShown();
      if (options.homeShown) options.homeShown();
      if (first && options.atBoot) windows::RunOnUiThread(options.atBoot);
      Loop();
    });
    PowerOff();
    if (!restarted) return;
  }
}

}  // namespace host::homescreen
