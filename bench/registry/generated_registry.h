// The registry benchmarks' file: about 5.9 MB in the editor's format, the same
// bytes on every run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/utf.h"
#include "registry/reg_document.h"
#include "windows.h"

namespace bench {

namespace reg = host::registry;

inline void AddString(reg::Key& key, std::u16string name, std::u16string text) {
  reg::Value& v = key.AddValue(name);
  v.type = REG_SZ;
  v.data.resize((text.size() + 1) * 2);
  std::memcpy(v.data.data(), text.data(), text.size() * 2);
}

// 100 vendors x 100 applications = 10,000 keys with 5 values each; each
// further vendor adds about 59 kB.
inline std::string GenerateRegistry(int vendors = 100) {
  reg::Document doc = reg::Document::Empty();
  reg::Key* software = doc.roots[reg::kLocalMachine]->AddChild(u"Software");
  software->explicitSection = true;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int vendor = 0; vendor < vendors; ++vendor) {
    reg::Key* v = software->AddChild(host::ToUtf16("Vendor " + std::to_string(vendor)));
    v->explicitSection = true;
    for (int app = 0; app < 99; ++app) {
      reg::Key* k = v->AddChild(host::ToUtf16("Application " + std::to_string(app)));
      k->explicitSection = true;
      AddString(*k, u"Path", host::ToUtf16("\\Program Files\\V" + std::to_string(vendor) + "\\a" +
                                             std::to_string(app) + ".exe"));
      AddString(*k, u"", u"Default");
      reg::Value& d = k->AddValue(u"Flags");
      d.type = REG_DWORD;
      uint32_t flags = next();
      d.data.assign(reinterpret_cast<uint8_t*>(&flags), reinterpret_cast<uint8_t*>(&flags) + 4);
      reg::Value& b = k->AddValue(u"Settings");
      b.type = REG_BINARY;
      for (int i = 0; i < 16; ++i) b.data.push_back(static_cast<uint8_t>(next() >> 24));
      reg::Value& m = k->AddValue(u"Recent");
      m.type = REG_MULTI_SZ;
      for (char c : std::string_view("a.txt\0b.txt\0\0", 13)) {
        m.data.push_back(static_cast<uint8_t>(c));
        m.data.push_back(0);
      }
    }
  }
  return reg::Serialize(doc);
}

}  // namespace bench
