// Writing a provisioning document with libxml2's writer, from a recording of
// registry changes.
#include "base/utf.h"
#include "installer/host_installer.h"
#include "winreg.h"

#include <glib.h>
#include <libxml/xmlwriter.h>

#include <memory>

namespace host::installer {
namespace {

std::u16string RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return u"HKLM";
  if (root == HKEY_CURRENT_USER) return u"HKCU";
  if (root == HKEY_CLASSES_ROOT) return u"HKCR";
  return u"";
}

// XML 1.0 holds neither most control characters nor lone surrogates, not even
// as character references.
bool XmlCanHold(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::u16string FromUtf16Bytes(const std::vector<uint8_t>& data) {
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  return text;
}

std::string Describe(const Setting& s) {
  return ToUtf8(KeyText(s)) + (s.kind == Setting::kRemoveKey ? "" : " " + (s.name.empty() ? std::string("(default)") : ToUtf8(s.name)));
}

bool ValueSetting(const registry::RecordedChange& change, Setting& s, std::string& error) {
  switch (change.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // Read as a string: up to its first zero.
      std::u16string text = FromUtf16Bytes(change.data);
      if (size_t zero = text.find(char16_t{0}); zero != std::u16string::npos) text.resize(zero);
      s.datatype = "string";
      s.value = text;
      break;
    }
    case REG_DWORD: {
      if (change.data.size() != 4) {
        error = Describe(s) + ": a DWORD of " + std::to_string(change.data.size()) + " bytes has no datatype";
        return false;
      }
      uint32_t bits = change.data[0] | change.data[1] << 8 | change.data[2] << 16 | uint32_t{change.data[3]} << 24;
      s.datatype = "integer";
      s.value = ToUtf16(std::to_string(static_cast<int32_t>(bits)));
      break;
    }
    case REG_BINARY: {
      gchar* encoded = g_base64_encode(change.data.data(), change.data.size());
      s.datatype = "binary";
      s.value = ToUtf16(encoded);
      g_free(encoded);
      break;
    }
    case REG_MULTI_SZ: {
      std::u16string text = FromUtf16Bytes(change.data);
      for (char16_t& c : text)
        if (c == 0) c = u'\xF000';
      s.datatype = "multiplestring";
      s.value = text;
      break;
    }
    default:
      error = Describe(s) + ": a value of type " + std::to_string(change.type) + " has no datatype";
      return false;
  }
  return true;
}

void WriteAttribute(xmlTextWriterPtr writer, const char* name, std::u16string_view value) {
  xmlTextWriterWriteAttribute(writer, reinterpret_cast<const xmlChar*>(name),
                              reinterpret_cast<const xmlChar*>(ToUtf8(value).c_str()));
}

void Start(xmlTextWriterPtr writer, const char* element) {
  xmlTextWriterStartElement(writer, reinterpret_cast<const xmlChar*>(element));
}

}  // namespace

std::u16string KeyText(const Setting& setting) {
  std::u16string text = RootName(setting.root);
  for (const std::u16string& name : setting.key) {
    text += u'\\';
    for (char16_t c : name) {
      if (c == u'\\') text += u'\\';
      text += c;
    }
  }
  return text;
}

bool SettingsFromRecording(const std::vector<registry::RecordedChange>& changes, std::vector<Setting>& out,
                           std::string& error) {
  out.clear();
  std::vector<Setting> settings;
  for (const registry::RecordedChange& change : changes) {
    Setting s;
    s.root = change.root;
    s.key = change.key;
    s.name = change.name;
    if (RootName(s.root).empty()) {
      error = "a change outside HKLM, HKCU and HKCR";
      return false;
    }
    switch (change.kind) {
      case registry::RecordedChange::kSetValue:
        s.kind = Setting::kSet;
        if (!ValueSetting(change, s, error)) return false;
        break;
      case registry::RecordedChange::kDeleteValue: s.kind = Setting::kRemoveValue; break;
      case registry::RecordedChange::kDeleteKey: s.kind = Setting::kRemoveKey; break;
    }
    bool holdable = XmlCanHold(s.name) && XmlCanHold(s.value);
    for (const std::u16string& name : s.key) holdable = holdable && XmlCanHold(name);
    if (!holdable) {
      error = Describe(s) + ": holds a character a provisioning document cannot carry";
      return false;
    }
    settings.push_back(std::move(s));
  }
  out = std::move(settings);
  return true;
}

std::string WriteDocument(const std::vector<Setting>& settings) {
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
  xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer.get(), 0);
  xmlTextWriterSetIndent(writer, 1);
  xmlTextWriterSetIndentString(writer, reinterpret_cast<const xmlChar*>("  "));
  xmlTextWriterStartDocument(writer, "1.0", "UTF-8", nullptr);
  Start(writer, "wap-provisioningdoc");
  Start(writer, "characteristic");
  WriteAttribute(writer, "type", u"Registry");
  bool open = false;  // a key's characteristic
  std::u16string openKey;
  for (const Setting& s : settings) {
    const std::u16string key = KeyText(s);
    if (open && (s.kind == Setting::kRemoveKey || key != openKey)) {
      xmlTextWriterEndElement(writer);
      open = false;
    }
    if (s.kind == Setting::kRemoveKey) {
      Start(writer, "nocharacteristic");
      WriteAttribute(writer, "type", key);
      xmlTextWriterEndElement(writer);
      continue;
    }
    if (!open) {
      Start(writer, "characteristic");
      WriteAttribute(writer, "type", key);
      open = true;
      openKey = key;
    }
    Start(writer, s.kind == Setting::kSet ? "parm" : "noparm");
    WriteAttribute(writer, "name", s.name);
    if (s.kind == Setting::kSet) {
      WriteAttribute(writer, "value", s.value);
      WriteAttribute(writer, "datatype", ToUtf16(s.datatype));
    }
    xmlTextWriterEndElement(writer);
  }
  xmlTextWriterEndDocument(writer);  // closes what is open
  xmlFreeTextWriter(writer);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace host::installer
