// Feeds arbitrary bytes to the package reader, as a cabinet and as a
// document. A refusal is one line. Whatever it accepts must write back to a
// document that reads as the same settings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/host_installer.h"

namespace {

using host::installer::Setting;

bool Same(const std::vector<Setting>& a, const std::vector<Setting>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Setting& x = a[i];
    const Setting& y = b[i];
    if (x.kind != y.kind || x.root != y.root || x.key != y.key || x.name != y.name || x.datatype != y.datatype ||
        x.value != y.value || x.type != y.type || x.data != y.data)
      return false;
  }
  return true;
}

void Check(const std::vector<uint8_t>& bytes, const char* name) {
  std::vector<Setting> settings;
  std::string error;
  if (!host::installer::ReadPackage(bytes, name, settings, error)) {
    if (error.empty() || error.find('\n') != std::string::npos || !settings.empty()) __builtin_trap();
    return;
  }
  const std::string written = host::installer::WriteDocument(settings);
  std::vector<Setting> again;
  if (!host::installer::ReadDocument(written, again, error)) __builtin_trap();
  if (!Same(settings, again)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  // The name only decides for bytes that are no cabinet: a .cab is refused,
  // anything else is read as a document.
  Check(bytes, "package.cab");
  Check(bytes, "package.xml");
  return 0;
}
