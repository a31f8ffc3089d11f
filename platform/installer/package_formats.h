// The package formats (the cabinet through libgcab, the document through
// libxml2) as the executable reaches them: in a module of their own, loaded
// at the first use, so that a command that reads no package loads neither
// library nor what they bring (GLib, GIO, ICU...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/host_installer.h"

namespace host::installer {

// The module's one entry; its functions are the installer's own.
struct PackageFormats {
  bool (*readCabinet)(const std::vector<uint8_t>& bytes, std::string& document, std::string& error);
  bool (*writeCabinet)(const std::string& document, std::vector<uint8_t>& out, std::string& error);
  bool (*readDocument)(std::string_view xml, std::vector<Setting>& out, std::string& error);
  std::string (*writeDocument)(const std::vector<Setting>& settings);
  std::u16string (*keyText)(const Setting& setting);
  bool (*settingsFromRecording)(const std::vector<registry::RecordedChange>& changes, std::vector<Setting>& out,
                                std::string& error);
};

}  // namespace host::installer

extern "C" const host::installer::PackageFormats* QuendarPackageFormats();
