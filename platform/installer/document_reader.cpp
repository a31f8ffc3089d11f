// Reading a provisioning document with libxml2: parsed without fetching or
// expanding anything, then walked for the Registry provider's settings.
#include "installer/host_installer.h"

#include "base/utf.h"
#include "installer/installer_internal.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace host::installer {
namespace {

// A DOCTYPE stops the parse at its start: a DTD's attribute defaults would
// add settings no element gives, and its entities would be expanded, so
// nothing it declares is ever read.
struct ParseState {
  bool doctype = false;
};

void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  static_cast<ParseState*>(ctxt->_private)->doctype = true;
  xmlStopParser(ctxt);
}

// libxml2 reports through a global handler; its messages are not ours.
void Quiet(void*, const char*, ...) {}
void QuietStructured(void*, xmlErrorPtr) {}

std::string Text(const xmlChar* s) { return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s)); }

bool Is(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool Attribute(const xmlNode* node, const char* name, std::u16string& out) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return false;
  out = ToUtf16(Text(value));
  xmlFree(value);
  return true;
}

class Walker {
 public:
  Walker(std::vector<Setting>& out, std::string& error) : out_(out), error_(error) {}

  bool Root(const xmlNode* root) {
    if (!Is(root, "wap-provisioningdoc")) return Fail(root, "the root element is <" + Text(root->name) + ">, not <wap-provisioningdoc>");
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
      if (!Element(child)) continue;
      if (Is(child, "characteristic")) {
        std::u16string type;
        if (!Attribute(child, "type", type)) return Fail(child, "a characteristic without a type");
        if (type != u"Registry") return Fail(child, "a characteristic of the provider '" + ToUtf8(type) + "', not Registry");
        if (!Provider(child)) return false;
      } else if (!Is(child, "characteristic-query")) {
        return Unknown(child);
      }
    }
    return true;
  }

 private:
  static bool Element(const xmlNode* node) { return node->type == XML_ELEMENT_NODE; }

  bool Fail(const xmlNode* node, const std::string& what) {
    error_ = "line " + std::to_string(xmlGetLineNo(node)) + ": " + what;
    return false;
  }
  bool Unknown(const xmlNode* node) { return Fail(node, "an element <" + Text(node->name) + "> the Registry provider does not take"); }

  // The provider's own characteristic: keys, their removals and queries.
  bool Provider(const xmlNode* provider) {
    for (const xmlNode* child = provider->children; child != nullptr; child = child->next) {
      if (!Element(child)) continue;
      if (!KeyLevel(child, nullptr, {}, {})) return false;
    }
    return true;
  }

  // An element at the level of keys, below `parentRoot`\`parentKey` (none at
  // the provider's level, where a path starts with its root).
  bool KeyLevel(const xmlNode* node, HKEY parentRoot, const std::vector<std::u16string>& parentKey,
                const std::u16string& translation) {
    if (Is(node, "characteristic-query")) return true;
    const bool removal = Is(node, "nocharacteristic");
    if (!removal && !Is(node, "characteristic")) return Unknown(node);
    std::u16string type;
    if (!Attribute(node, "type", type)) return Fail(node, "a characteristic without a type");
    HKEY root = parentRoot;
    std::vector<std::u16string> key = parentKey;
    std::string problem;
    if (!ParseKeyPath(type, parentRoot == nullptr, root, key, problem)) return Fail(node, problem);
    if (removal) {
      if (key.empty()) return Fail(node, "a removal of a whole root");
      Setting setting;
      setting.kind = Setting::kRemoveKey;
      setting.root = root;
      setting.key = key;
      out_.push_back(std::move(setting));
      return true;
    }
    std::u16string inner = translation;
    Attribute(node, "translation", inner);
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (!Element(child)) continue;
      if (Is(child, "parm-query")) continue;
      if (Is(child, "parm") || Is(child, "noparm")) {
        if (!Parm(child, root, key, inner)) return false;
      } else if (!KeyLevel(child, root, key, inner)) {
        return false;
      }
    }
    return true;
  }

  bool Parm(const xmlNode* node, HKEY root, const std::vector<std::u16string>& key, const std::u16string& translation) {
    Setting setting;
    setting.root = root;
    setting.key = key;
    if (!Attribute(node, "name", setting.name)) return Fail(node, "a <" + Text(node->name) + "> without a name");
    std::string problem;
    if (!CheckValueName(setting.name, problem)) return Fail(node, problem);
    if (Is(node, "noparm")) {
      setting.kind = Setting::kRemoveValue;
      out_.push_back(std::move(setting));
      return true;
    }
    std::u16string datatype;
    if (!Attribute(node, "datatype", datatype)) return Fail(node, "the parm '" + ToUtf8(setting.name) + "' has no datatype");
    setting.datatype = ToUtf8(datatype);
    Attribute(node, "value", setting.value);
    std::u16string own = translation;
    Attribute(node, "translation", own);
    if (own == u"filesystem" || own == u"install") {
      setting.value = Translate(setting.value, own == u"install");
    } else if (!own.empty()) {
      return Fail(node, "an unknown translation '" + ToUtf8(own) + "'");
    }
    if (!EncodeValue(setting, problem)) return Fail(node, "the parm '" + ToUtf8(setting.name) + "': " + problem);
    out_.push_back(std::move(setting));
    return true;
  }

  std::vector<Setting>& out_;
  std::string& error_;
};

// A NUL character, which XML does not allow: libxml2 takes one after the root
// element as the end of the text and never reads what follows. In UTF-16 or
// UTF-32 (by the byte-order mark or the first character, as libxml2 tells
// them) it is a unit of zeros, elsewhere a zero byte.
bool HoldsNul(std::string_view xml) {
  auto starts = [&](std::string_view prefix) { return xml.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  size_t unit = 1;
  if (starts("\0\0\0<"sv) || starts("<\0\0\0"sv) || starts("\0\0\xFE\xFF"sv) || starts("\xFF\xFE\0\0"sv)) unit = 4;
  else if (starts("\xFE\xFF"sv) || starts("\xFF\xFE"sv) || starts("\0<\0?"sv) || starts("<\0?\0"sv)) unit = 2;
  for (size_t i = 0; i + unit <= xml.size(); i += unit)
    if (xml.substr(i, unit).find_first_not_of('\0') == std::string_view::npos) return true;
  return false;
}

}  // namespace

bool ReadDocument(std::string_view xml, std::vector<Setting>& out, std::string& error) {
  out.clear();
  if (xml.size() > kMaxDocumentBytes) {
    error = "the document is larger than 1 MB";
    return false;
  }
  if (HoldsNul(xml)) {
    error = "the document holds a NUL character";
    return false;
  }
  xmlSetGenericErrorFunc(nullptr, Quiet);
  xmlSetStructuredErrorFunc(nullptr, QuietStructured);
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt) {
    error = "out of memory";
    return false;
  }
  ParseState state;
  ctxt->_private = &state;
  ctxt->sax->internalSubset = RefuseDoctype;
  // No network, no DTD loaded, nothing substituted; errors stay ours. The
  // encoding is the document's own: a byte-order mark, or its declaration.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), "_setup.xml", nullptr, options), xmlFreeDoc);
  if (state.doctype) {
    error = "the document has a DOCTYPE, which is refused";
    return false;
  }
  if (!doc || !ctxt->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt.get());
    std::string what = e != nullptr && e->message != nullptr ? e->message : "not well-formed";
    // libxml2's message may run over lines; the first says what is wrong.
    what = OneLine(what.substr(0, what.find('\n')));
    while (!what.empty() && what.back() == ' ') what.pop_back();
    error = "not well-formed XML";
    if (e != nullptr && e->line > 0) error += " (line " + std::to_string(e->line) + ": " + what + ")";
    return false;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  std::vector<Setting> settings;
  Walker walker(settings, error);
  if (!walker.Root(root)) return false;
  out = std::move(settings);
  return true;
}

}  // namespace host::installer
