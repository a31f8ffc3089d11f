// The executable's side of the formats: each call loads the module once,
// from beside the executable or the installed modules' folder, as the
// program's module is found.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "installer/installer_internal.h"
#include "installer/package_formats.h"

namespace host::installer {
namespace {

namespace fs = std::filesystem;

struct Loaded {
  const PackageFormats* formats = nullptr;
  std::string error;
};

const Loaded& Load() {
  static Loaded loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path exeDir = ec ? fs::current_path(ec) : self.parent_path();
    const fs::path installed = (exeDir / INSTALLER_MODULE_DIR).lexically_normal();
    const fs::path file = (fs::is_directory(installed, ec) ? installed : exeDir) / INSTALLER_FORMATS_FILE;
    // Kept loaded to the end: nothing it made is freed after the process's
    // last use of it.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module == nullptr ? nullptr
                                   : reinterpret_cast<const PackageFormats* (*)()>(dlsym(module, "QuendarPackageFormats"));
    if (entry == nullptr) {
      const char* why = dlerror();
      loaded.error = "the package formats' module could not be loaded (" + OneLine(why != nullptr ? why : "no entry") + ")";
      return;
    }
    loaded.formats = entry();
  });
  return loaded;
}

}  // namespace

bool ReadCabinet(const std::vector<uint8_t>& bytes, std::string& document, std::string& error) {
  const Loaded& m = Load();
  if (m.formats == nullptr) return error = m.error, false;
  return m.formats->readCabinet(bytes, document, error);
}

bool WriteCabinet(const std::string& document, std::vector<uint8_t>& out, std::string& error) {
  const Loaded& m = Load();
  if (m.formats == nullptr) return error = m.error, false;
  return m.formats->writeCabinet(document, out, error);
}

bool ReadDocument(std::string_view xml, std::vector<Setting>& out, std::string& error) {
  const Loaded& m = Load();
  if (m.formats == nullptr) return error = m.error, false;
  return m.formats->readDocument(xml, out, error);
}

bool SettingsFromRecording(const std::vector<registry::RecordedChange>& changes, std::vector<Setting>& out,
                           std::string& error) {
  const Loaded& m = Load();
  if (m.formats == nullptr) return error = m.error, false;
  return m.formats->settingsFromRecording(changes, out, error);
}

// Both below only follow a call above that succeeded (settings come from a
// package read or a recording turned into settings), so the module is there.
std::string WriteDocument(const std::vector<Setting>& settings) {
  const Loaded& m = Load();
  return m.formats == nullptr ? std::string() : m.formats->writeDocument(settings);
}

std::u16string KeyText(const Setting& setting) {
  const Loaded& m = Load();
  return m.formats == nullptr ? std::u16string() : m.formats->keyText(setting);
}

}  // namespace host::installer
