#include "host/program_module.h"

#include "resources/host_resources.h"
#include "system/host_clock.h"

#include <dlfcn.h>

#include <span>

namespace host::launcher {

ProgramModule::~ProgramModule() {
  if (!handle_) return;
  resources::UnregisterModule(instance_);
  clock::RetireSleepers();
  dlclose(handle_);
}

bool ProgramModule::Load(const std::filesystem::path& file, HINSTANCE instance, std::string& error) {
  // Local: a second load of another program would not see this one's names.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error = "cannot load the program \"" + file.string() + "\": " + (why ? why : "unknown error");
    return false;
  }
  const auto* bytes = static_cast<const BYTE*>(dlsym(handle_, "g_moduleResources"));
  const auto* size = static_cast<const size_t*>(dlsym(handle_, "g_moduleResourcesSize"));
  std::string why;
  if (!bytes || !size) {
    why = "it has no compiled resources";
  } else if (!resources::RegisterModule(instance, std::span<const BYTE>(bytes, *size), why)) {
    why = "its resources are damaged: " + why;
  }
  if (!why.empty()) {
    error = "cannot load the program \"" + file.string() + "\": " + why;
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  instance_ = instance;
  return true;
}

void* ProgramModule::Find(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

bool ProgramModule::IsMapped(const std::filesystem::path& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

}  // namespace host::launcher
