// Feeds arbitrary bytes to the registry file reader. Whatever it accepts must
// write back to text that reads the same, also when every value is written
// afresh rather than copied from its original text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "registry/reg_document.h"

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

void Regenerate(Key& key) {
  for (auto& value : key.values) value.text = host::registry::Span();
  for (auto& child : key.children) Regenerate(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Document doc;
  std::string error;
  if (!host::registry::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", doc, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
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
