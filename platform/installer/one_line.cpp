// A library's message made one line; beside the formats, since the installer
// uses it where the formats' libraries are not loaded.
#include "installer/installer_internal.h"

namespace host::installer {

std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

}  // namespace host::installer
