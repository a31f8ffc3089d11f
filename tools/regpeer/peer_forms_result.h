// The lines of the measured result (peer_forms_measured.txt), made the same
// way by the tool that measures the peer and by the test that reads Quendar.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace peer_forms_result {

// Printable ASCII as it stands but for | and %; every other unit as %XXXX.
inline std::string EncodeName(const std::u16string& name) {
  std::string out;
  for (char16_t c : name) {
    if (c >= 0x20 && c < 0x7F && c != '|' && c != '%') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "%%%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

inline std::string ValueLine(const std::string& path, const std::u16string& name, uint32_t type,
                             const std::vector<uint8_t>& data) {
  std::string line = "value " + path + "|" + EncodeName(name) + "|";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%x", type);
  line += buffer;
  line += "|";
  for (uint8_t b : data) {
    std::snprintf(buffer, sizeof buffer, "%02x", b);
    line += buffer;
  }
  return line;
}

}  // namespace peer_forms_result
