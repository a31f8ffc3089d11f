// The device's loader for the program: the program is a loadable module (the
// image's program file stands for it) that is loaded for every start and
// unloaded when it ends, so that every run begins from the program's
// load-time state, as a new process on the device does. The host executable
// exports the platform that the module's calls bind to.
#pragma once

#include <wintypes.h>

#include <filesystem>
#include <string>

namespace host::launcher {

class ProgramModule {
 public:
  ProgramModule() = default;
  // Unloads: the program's resources are unregistered, its sleeping threads
  // retired for good (their process is gone) and the module closed, which
  // destroys its static objects.
  ~ProgramModule();
  ProgramModule(const ProgramModule&) = delete;
  ProgramModule& operator=(const ProgramModule&) = delete;

  // Loads `file`, constructing its static objects, and registers its
  // compiled resources as `instance`'s. False with an error on failure.
  bool Load(const std::filesystem::path& file, HINSTANCE instance, std::string& error);

  // The address of what the loaded module exports as `name`, or null.
  void* Find(const char* name) const;

  // True when `file` is mapped in this process now (for tests: a closed
  // module that stays mapped would keep its state).
  static bool IsMapped(const std::filesystem::path& file);

 private:
  void* handle_ = nullptr;
  HINSTANCE instance_ = nullptr;
};

}  // namespace host::launcher
