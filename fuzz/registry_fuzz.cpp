// Feeds arbitrary bytes to the registry file reader. Whatever it accepts must
// write back to text that reads the same, also when every value is written
// afresh rather than copied from its original text. A round trip through the
// same reader would hide a fault the reader makes both times, so the keys it
// found are also checked against a plain reading of each key line here: the
// path between its [ and last ], split at backslashes. The lazy reading must
// agree with reading everything, input by input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf.h"
#include "registry/reg_document.h"
#include "registry/windows_1252.h"

namespace {

using host::registry::Document;
using host::registry::Key;

bool SameTree(const Key& a, const Key& b) {
  if (a.name != b.name || a.values.size() != b.values.size() || a.children.size() != b.children.size()) return false;
  for (size_t i = 0; i < a.values.size(); ++i) {
    const auto& x = a.values[i];
    const auto& y = b.values[i];
    if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
  }
  // Subkeys are a set: a key that lost its own section is written where new
  // keys go, so it may come back in another place among its siblings.
  for (const auto& child : a.children) {
    auto other = std::find_if(b.children.begin(), b.children.end(),
                              [&](const auto& c) { return host::registry::NamesEqual(c->name, child->name); });
    if (other == b.children.end() || !SameTree(*child, **other)) return false;
  }
  return true;
}

bool SameDocument(const Document& a, const Document& b) {
  for (size_t r = 0; r < host::registry::kRootCount; ++r) {
    if (!SameTree(*a.roots[r], *b.roots[r])) return false;
  }
  return true;
}

// The text of a span of the source as UTF-16.
std::u16string TextOf(const Document& doc, host::registry::Span span) {
  const char* bytes = doc.source->data() + span.offset;
  if (doc.encoding == host::registry::Encoding::Utf16Le) {
    std::u16string text(span.length / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return text;
  }
  if (doc.encoding == host::registry::Encoding::Utf8Bom) return host::ToUtf16(std::string_view(bytes, span.length));
  std::u16string text;
  for (size_t i = 0; i < span.length; ++i) text += host::registry::FromWindows1252(static_cast<uint8_t>(bytes[i]));
  return text;
}

// The names of a key line's path, read plainly: past the [ and any blanks, up
// to the last ], split at backslashes, empty names left out.
std::vector<std::u16string> PlainPath(std::u16string line) {
  const size_t open = line.find(u'[');
  const size_t close = line.rfind(u']');
  std::vector<std::u16string> names(1);
  for (size_t i = open + 1; i < close; ++i) {
    if (line[i] == u'\\') {
      if (!names.back().empty()) names.emplace_back();
    } else {
      names.back() += line[i];
    }
  }
  if (names.back().empty()) names.pop_back();
  return names;
}

// The name a key goes by in a path: a root's is the root's name.
std::u16string_view NameInPath(const Document& doc, const Key& key) {
  for (size_t r = 0; r < host::registry::kRootCount; ++r) {
    if (doc.roots[r].get() == &key) return host::registry::RootName(static_cast<host::registry::Root>(r));
  }
  return key.name.view();
}

// Every section that fills a key names that key, read plainly.
bool SectionsNameTheirKeys(const Document& doc) {
  for (const auto& section : doc.sections) {
    if (section.key == nullptr) continue;
    const std::vector<std::u16string> names = PlainPath(TextOf(doc, section.head));
    const Key* key = section.key;
    for (size_t i = names.size(); i-- > 0; key = key->parent) {
      if (key == nullptr || !host::registry::NamesEqual(NameInPath(doc, *key), names[i])) return false;
    }
    if (key != nullptr) return false;  // the key lies deeper than its line says
  }
  return true;
}

void ReadAll(Document& doc, Key& key) {
  host::registry::ReadValues(doc, key);
  for (auto& child : key.children) ReadAll(doc, *child);
}

// The lazy reading gives what reading everything gives: the same refusal, the
// same bytes written back before any key is reached, the same tree once every
// key is.
void CompareLazy(const uint8_t* data, size_t size, bool read, const std::string& error, const Document& whole) {
  Document lazy;
  std::string lazyError;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (host::registry::Parse(bytes, "fuzz", lazy, lazyError, host::registry::ReadMode::kLazy) != read) __builtin_trap();
  if (!read) {
    if (lazyError != error) __builtin_trap();
    return;
  }
  const std::string written = host::registry::Serialize(whole);
  if (host::registry::Serialize(lazy) != written) __builtin_trap();
  for (auto& root : lazy.roots) ReadAll(lazy, *root);
  if (!SameDocument(whole, lazy) || host::registry::Serialize(lazy) != written) __builtin_trap();
  if (lazy.warning != whole.warning || lazy.stop != whole.stop) __builtin_trap();
}

void Regenerate(Key& key) {
  for (auto& value : key.values) value.text = host::registry::Span();
  for (auto& child : key.children) Regenerate(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Document doc;
  std::string error;
  const bool read = host::registry::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", doc, error);
  CompareLazy(data, size, read, error, doc);
  if (!read) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  if (!SectionsNameTheirKeys(doc)) __builtin_trap();
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      for (auto& root : doc.roots) Regenerate(*root);
    }
    // What was read from a file can always be written back in its encoding.
    auto loss = host::registry::WriteLoss::kInexactText;
    std::string written = host::registry::Serialize(doc, &loss);
    if (loss != host::registry::WriteLoss::kNone) __builtin_trap();
    // The space a change reserves is counted without writing.
    auto countedLoss = host::registry::WriteLoss::kInexactText;
    if (host::registry::SerializedSize(doc, &countedLoss) != written.size() || countedLoss != host::registry::WriteLoss::kNone) __builtin_trap();
    Document again;
    if (!host::registry::Parse(written, "fuzz", again, error)) __builtin_trap();
    if (!SameDocument(doc, again)) __builtin_trap();
    if (host::registry::Serialize(again) != written) __builtin_trap();
  }
  return 0;
}
