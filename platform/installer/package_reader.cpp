// What a package file holds: a cabinet with the document, or the document.
#include <cstring>

#include "base/file_names.h"
#include "base/utf.h"
#include "installer/installer_internal.h"

namespace host::installer {
namespace {

bool Read(const std::vector<uint8_t>& bytes, std::string_view fileName, std::vector<Setting>& out,
          std::string& error) {
  out.clear();
  const bool cabinet = bytes.size() >= 4 && std::memcmp(bytes.data(), "MSCF", 4) == 0;
  if (cabinet || IsCabinetName(ToUtf16(fileName))) {
    std::string document;
    if (!cabinet) {
      error = "not a cabinet file";
      return false;
    }
    if (!ReadCabinet(bytes, document, error)) return false;
    if (!ReadDocument(document, out, error)) {
      error = "_setup.xml: " + error;
      return false;
    }
    return true;
  }
  return ReadDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out, error);
}

}  // namespace

bool IsCabinetName(std::u16string_view name) { return HasExtension(name, u".cab") || HasExtension(name, u".cpf"); }

bool IsPackageName(std::u16string_view name) { return IsCabinetName(name) || HasExtension(name, u".xml"); }

bool ReadPackage(const std::vector<uint8_t>& bytes, std::string_view fileName, std::vector<Setting>& out,
                 std::string& error) {
  if (Read(bytes, fileName, out, error)) return true;
  // A name or value quoted in the message may hold a line break.
  error = OneLine(std::move(error));
  return false;
}

}  // namespace host::installer
