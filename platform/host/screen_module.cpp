#include "host/screen_module.h"

#include "host/launcher.h"

#include <dlfcn.h>

namespace host::launcher {

int RunOnScreen(const std::filesystem::path& module, const ScreenRun& run, std::string& error) {
  // Never closed: Qt keeps threads and handlers of its own until the end.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "cannot load the device screen \"" + module.string() + "\": " + (why ? why : "unknown error");
    return kExitFailed;
  }
  auto* entry = reinterpret_cast<ScreenEntry*>(dlsym(handle, kScreenEntryName));
  if (!entry) {
    error = "cannot load the device screen \"" + module.string() + "\": it has no " + kScreenEntryName;
    return kExitFailed;
  }
  return entry(run, error);
}

bool ShowErrorBox(const std::filesystem::path& module, const ErrorBox& box) {
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  auto* entry = reinterpret_cast<ErrorBoxEntry*>(dlsym(handle, kErrorBoxEntryName));
  if (!entry) return false;
  entry(box);
  return true;
}

}  // namespace host::launcher
