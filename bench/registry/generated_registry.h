// The registry benchmarks' file: about 5.9 MB in the editor's format, the same
// bytes on every run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"
#include "registry/reg_document.h"
#include "windows.h"

namespace bench {

namespace reg = host::registry;

// The data's storage comes from the allocator of the key's own value list, so a value is added and
// filled through the same key.
inline void AddBytes(reg::Key& key, std::u16string_view name, DWORD type, const std::vector<uint8_t>& bytes) {
  reg::Value& v = key.AddValue(name);
  v.type = type;
  v.data.Assign(bytes.data(), bytes.size(), key.values.get_allocator());
}

inline void AddString(reg::Key& key, std::u16string name, std::u16string text) {
  // The buffer starts zeroed and one unit longer than the text, which leaves the terminator in
  // place after the copy: "Default" has 7 units and gives 16 bytes.
  std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  AddBytes(key, name, REG_SZ, bytes);
}

// 100 vendors x 100 applications = 10,000 keys with 5 values each; each
// further vendor adds about 59 kB.
inline std::string GenerateRegistry(int vendors = 100) {
  reg::Document doc = reg::Document::Empty();
  reg::Key* software = doc.roots[reg::kLocalMachine]->AddChild(u"Software");
  software->explicitSection = true;
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps at 32 bits, and the fixed seed repeats the sequence. Each
  // application draws 17 numbers, so an added or moved draw changes all later ones.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int vendor = 0; vendor < vendors; ++vendor) {
    // The benchmarks open Vendor 50\Application 50 by name, so they need at least 51 vendors.
    reg::Key* v = software->AddChild(host::ToUtf16("Vendor " + std::to_string(vendor)));
    v->explicitSection = true;
    for (int app = 0; app < 99; ++app) {
      reg::Key* k = v->AddChild(host::ToUtf16("Application " + std::to_string(app)));
      k->explicitSection = true;
      AddString(*k, u"Path", host::ToUtf16("\\Program Files\\V" + std::to_string(vendor) + "\\a" +
                                             std::to_string(app) + ".exe"));
      AddString(*k, u"", u"Default");
      uint32_t flags = next();
      AddBytes(*k, u"Flags", REG_DWORD,
               std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&flags), reinterpret_cast<uint8_t*>(&flags) + 4));
      std::vector<uint8_t> settings;
      // The top byte is taken because the low bits of such a generator repeat quickly; the lowest
      // merely alternates.
      for (int i = 0; i < 16; ++i) settings.push_back(static_cast<uint8_t>(next() >> 24));
      AddBytes(*k, u"Settings", REG_BINARY, settings);
      std::vector<uint8_t> recent;
      // The explicit length keeps the embedded zeros: 5+1+5+1 characters and the list's closing
      // zero make 13, widened to 26 bytes.
      for (char c : std::string_view("a.txt\0b.txt\0\0", 13)) {
        recent.push_back(static_cast<uint8_t>(c));
        recent.push_back(0);
      }
      AddBytes(*k, u"Recent", REG_MULTI_SZ, recent);
    }
  }
  return reg::Serialize(doc);
}

}  // namespace bench
