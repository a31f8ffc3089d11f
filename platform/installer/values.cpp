// The Registry provider's key paths and datatypes.
// The windows headers go first: glib leaves their TRUE and FALSE alone.
#include "base/utf.h"
#include "installer/installer_internal.h"
#include "registry/reg_document.h"
#include "winreg.h"

#include <glib.h>

#include <cstring>

namespace host::installer {
namespace {

struct RootName {
  std::u16string_view name;
  HKEY root;
};

const RootName kRoots[] = {
    {u"HKLM", HKEY_LOCAL_MACHINE},
    {u"HKCU", HKEY_CURRENT_USER},
    {u"HKCR", HKEY_CLASSES_ROOT},
};

// The device's folder strings that the "install" translation replaces.
struct FolderString {
  std::u16string_view name;
  std::u16string_view folder;
};

const FolderString kFolders[] = {
    {u"%CE1%", u"\\Program Files"},
    {u"%CE2%", u"\\Windows"},
    {u"%CE4%", u"\\Windows\\StartUp"},
    {u"%CE5%", u"\\My Documents"},
    {u"%CE11%", u"\\Windows\\Start Menu\\Programs"},
    {u"%CE17%", u"\\Windows\\Start Menu"},
};

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// A decimal integer in the signed 32-bit range, which the provider holds
// integers to.
bool ParseInteger(std::u16string_view text, int32_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
    if (value > int64_t{1} << 31) return false;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// XML's white space, which a base64 value may be broken into lines with (an
// attribute's line break reaches here as a blank).
bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsBase64(std::u16string_view text) {
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
                  c == u'/';
    bool padding = c == u'=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == u'=');
    if (!letter && !padding) return false;
  }
  return true;
}

}  // namespace

bool ParseKeyPath(std::u16string_view type, bool withRoot, HKEY& root, std::vector<std::u16string>& key,
                  std::string& error) {
  std::vector<std::u16string> names;
  std::u16string name;
  for (size_t i = 0; i <= type.size(); ++i) {
    if (i < type.size() && type[i] == u'\\' && i + 1 < type.size() && type[i + 1] == u'\\') {
      name += u'\\';
      ++i;
    } else if (i == type.size() || type[i] == u'\\') {
      if (name.empty()) {
        error = "the key path '" + ToUtf8(type) + "' has an empty name";
        return false;
      }
      names.push_back(std::move(name));
      name.clear();
    } else {
      name += type[i];
    }
  }
  if (withRoot) {
    const RootName* found = nullptr;
    for (const RootName& r : kRoots)
      if (EqualNoCase(names.front(), r.name)) found = &r;
    if (found == nullptr) {
      error = "the root '" + ToUtf8(names.front()) + "' is not HKLM, HKCU or HKCR";
      return false;
    }
    root = found->root;
    names.erase(names.begin());
  }
  for (std::u16string& n : names) {
    // A doubled backslash stands for one inside a name, but a key's name is
    // split at every backslash: no key could be named so.
    if (n.find(u'\\') != std::u16string::npos) {
      error = "the key path '" + ToUtf8(type) + "' names a key with a backslash in it, which no key can have";
      return false;
    }
    if (n.size() > registry::kMaxKeyNameLength) {
      error = "a key name longer than 255 characters";
      return false;
    }
    // A key's name stands on its line of the registry file as it is.
    if (n.find_first_of(u"\r\n") != std::u16string::npos) {
      error = "a key name with a line break, which no key can have";
      return false;
    }
    key.push_back(std::move(n));
  }
  if (key.size() > registry::kMaxDepth) {
    error = "a key more than 512 keys deep";
    return false;
  }
  return true;
}

bool CheckValueName(std::u16string_view name, std::string& error) {
  if (name.size() <= registry::kMaxValueNameLength) return true;
  error = "a value name longer than 16383 characters";
  return false;
}

std::u16string Translate(std::u16string_view value, bool install) {
  std::u16string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u'\\') ++i;
    if (install && value[i] == u'%') {
      bool replaced = false;
      for (const FolderString& f : kFolders) {
        if (EqualNoCase(value.substr(i, f.name.size()), f.name)) {
          out += f.folder;
          i += f.name.size() - 1;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += value[i];
  }
  return out;
}

bool EncodeValue(Setting& setting, std::string& error) {
  const std::string& datatype = setting.datatype;
  const std::u16string& value = setting.value;
  if (datatype == "string") {
    setting.type = REG_SZ;
    setting.data = Utf16Bytes(value);
    setting.data.insert(setting.data.end(), {0, 0});
    return true;
  }
  if (datatype == "integer" || datatype == "boolean") {
    int32_t number = 0;
    if (!ParseInteger(value, number)) {
      error = "the value '" + ToUtf8(value) + "' is not an integer in the signed 32-bit range";
      return false;
    }
    if (datatype == "boolean" && number != 0 && number != 1) {
      error = "the value '" + ToUtf8(value) + "' is not a boolean (0 or 1)";
      return false;
    }
    auto bits = static_cast<uint32_t>(number);
    setting.type = REG_DWORD;
    setting.data = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                    static_cast<uint8_t>(bits >> 24)};
    return true;
  }
  if (datatype == "binary") {
    std::u16string digits = value;
    std::erase_if(digits, IsXmlSpace);
    if (!IsBase64(digits)) {
      error = "the value is not base64";
      return false;
    }
    const std::string ascii = ToUtf8(digits);
    gsize size = 0;
    guchar* bytes = g_base64_decode(ascii.c_str(), &size);
    setting.type = REG_BINARY;
    setting.data.assign(bytes, bytes + size);
    g_free(bytes);
    return true;
  }
  if (datatype == "multiplestring") {
    // The strings are separated by U+F000 and end with two of them.
    std::u16string text = value;
    for (char16_t& c : text)
      if (c == u'\xF000') c = 0;
    while (text.size() < 2 || text[text.size() - 1] != 0 || text[text.size() - 2] != 0) text += char16_t{0};
    setting.type = REG_MULTI_SZ;
    setting.data = Utf16Bytes(text);
    return true;
  }
  error = "an unknown datatype '" + datatype + "'";
  return false;
}

}  // namespace host::installer
