#include "registry/reg_document.h"

#include <algorithm>

#include "base/chartype.h"

namespace host::registry {

namespace {

// Below this many entries a linear scan beats hashing a folded copy of the name.
constexpr size_t kIndexAt = 16;

constexpr std::u16string_view kRootNames[kRootCount] = {
    u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
    u"HKEY_CURRENT_CONFIG", u"HKEY_DYN_DATA"};

template <typename List, typename GetName>
void Rebuild(std::unordered_map<std::u16string, size_t>& index, const List& list, GetName name) {
  index.clear();
  index.reserve(list.size() * 2);
  for (size_t i = 0; i < list.size(); ++i) index.emplace(FoldName(name(list[i])), i);
}

}  // namespace

std::u16string_view RootName(Root root) { return kRootNames[root]; }

std::u16string PathOf(const Document& doc, const Key& key) {
  std::vector<const Key*> chain;
  for (const Key* k = &key; k != nullptr; k = k->parent) chain.push_back(k);
  std::u16string path;
  for (size_t r = 0; r < kRootCount; ++r) {
    if (doc.roots[r].get() == chain.back()) path = RootName(static_cast<Root>(r));
  }
  for (size_t i = chain.size() - 1; i-- > 0;) {
    path += u'\\';
    path += chain[i]->name;
  }
  return path;
}

// ASCII, which nearly every name is, without the call into the table.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  return host::ToUpper(c);
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = FoldCase(c);
  return folded;
}

namespace {

// The folded form of a name looked up in an index, in a buffer kept from one
// lookup to the next: a lookup allocates nothing once it has grown.
const std::u16string& FoldedForLookup(std::u16string_view name) {
  thread_local std::u16string folded;
  folded.assign(name);
  for (char16_t& c : folded) c = FoldCase(c);
  return folded;
}

}  // namespace

Key* Key::FindChild(std::u16string_view name) {
  if (children.size() < kIndexAt) {
    for (auto& child : children) {
      if (NamesEqual(child->name, name)) return child.get();
    }
    return nullptr;
  }
  if (childIndex_.size() != children.size()) {
    Rebuild(childIndex_, children, [](const std::unique_ptr<Key>& k) -> const std::u16string& { return k->name; });
  }
  auto it = childIndex_.find(FoldedForLookup(name));
  return it == childIndex_.end() ? nullptr : children[it->second].get();
}

size_t Key::ValueIndex(std::u16string_view name) {
  if (values.size() < kIndexAt) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (NamesEqual(values[i].name, name)) return i;
    }
    return values.size();
  }
  if (valueIndex_.size() != values.size()) {
    Rebuild(valueIndex_, values, [](const Value& v) -> const std::u16string& { return v.name; });
  }
  auto it = valueIndex_.find(FoldedForLookup(name));
  return it == valueIndex_.end() ? values.size() : it->second;
}

Value* Key::FindValue(std::u16string_view name) {
  size_t i = ValueIndex(name);
  return i < values.size() ? &values[i] : nullptr;
}

size_t Key::ChildIndex(const Key* child) const {
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i].get() == child) return i;
  }
  return children.size();
}

Key* Key::AddChild(std::u16string_view name) {
  auto child = std::make_unique<Key>();
  child->name = name;
  child->parent = this;
  if (!childIndex_.empty()) childIndex_.emplace(FoldName(name), children.size());
  children.push_back(std::move(child));
  return children.back().get();
}

void Key::InsertChild(size_t index, std::unique_ptr<Key> child) {
  child->parent = this;
  children.insert(children.begin() + static_cast<ptrdiff_t>(index), std::move(child));
  childIndex_.clear();
}

std::unique_ptr<Key> Key::RemoveChild(size_t index) {
  std::unique_ptr<Key> child = std::move(children[index]);
  children.erase(children.begin() + static_cast<ptrdiff_t>(index));
  childIndex_.clear();
  return child;
}

Value& Key::AddValue(std::u16string_view name) {
  if (!valueIndex_.empty()) valueIndex_.emplace(FoldName(name), values.size());
  values.emplace_back();
  values.back().name = name;
  return values.back();
}

void Key::InsertValue(size_t index, Value value) {
  values.insert(values.begin() + static_cast<ptrdiff_t>(index), std::move(value));
  valueIndex_.clear();
}

Value Key::RemoveValue(size_t index) {
  Value value = std::move(values[index]);
  values.erase(values.begin() + static_cast<ptrdiff_t>(index));
  valueIndex_.clear();
  return value;
}

SourceBytes::SourceBytes(size_t size)
    : units_(std::make_unique_for_overwrite<char16_t[]>(size / 2 + 1)), size_(size) {
  units_[size / 2] = 0;  // the odd byte's unit, or one past the end: never left unset
}

Document::Document() {
  for (auto& root : roots) root = std::make_unique<Key>();
  for (size_t i = 0; i < kRootCount; ++i) roots[i]->name = kRootNames[i];
}

Document Document::Empty() {
  static const std::string kEmpty = [] {
    std::string bytes = "\xFF\xFE";
    for (char c : std::string_view("Windows Registry Editor Version 5.00\r\n\r\n")) {
      bytes += c;
      bytes += '\0';
    }
    return bytes;
  }();
  Document doc;
  std::string error;
  Parse(kEmpty, "(empty)", doc, error);
  return doc;
}

}  // namespace host::registry
