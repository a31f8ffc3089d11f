/*
 * Implements the in-memory registry tree: case-insensitive lookup and editing of a key's children
 * and values, path building, the source byte buffer and the creation of a document. Each key holds
 * its entries in ordered lists, and short lists are scanned. From 16 entries on, a lookup creates
 * a hash index over list positions; appending extends it, while inserting or removing marks it
 * stale for the next indexed lookup to rebuild. Keys, lists and indexes all take their memory from
 * the document's arena, so nothing here may be used after the document is gone.
 */
#include "registry/reg_document.h"

#include <algorithm>

#include "base/chartype.h"
#include "base/large_blocks.h"

namespace host::registry {

namespace {

// Below this many entries a linear scan beats hashing the name.
constexpr size_t kIndexAt = 16;

// Indexed by Root, so the order must match that enum.
constexpr std::u16string_view kRootNames[kRootCount] = {
    u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
    u"HKEY_CURRENT_CONFIG", u"HKEY_DYN_DATA"};

}  // namespace

std::u16string_view RootName(Root root) { return kRootNames[root]; }

std::u16string PathOf(const Document& doc, const Key& key) {
  std::vector<const Key*> chain;
  for (const Key* k = &key; k != nullptr; k = k->parent) chain.push_back(k);
  std::u16string path;
  for (size_t r = 0; r < kRootCount; ++r) {
    if (doc.roots[r].get() == chain.back()) path = RootName(static_cast<Root>(r));
  }
  // The chain runs from the key up to its root, whose name is already in the path, so the walk
  // starts one below the last element. With three elements it appends chain[1], then chain[0].
  for (size_t i = chain.size() - 1; i-- > 0;) {
    path += u'\\';
    path += chain[i]->name;
  }
  return path;
}

// ASCII, which nearly every name is, without the call into the table.
char16_t FoldCaseWide(char16_t c) { return host::ToUpper(c); }

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = FoldCase(c);
  return folded;
}

// Open addressing over the entries' positions: a slot holds 1 + the
// position, 0 when free; at most half the slots are taken. The names are the
// list's own, compared where the hashes meet, so the index holds no text.
class NameIndex {
 public:
  explicit NameIndex(const Allocator& allocator) : slots_(allocator) {}

  template <typename List, typename NameOf>
  size_t Find(const List& list, NameOf nameOf, std::u16string_view name) {
    // Also true before the first build, when there are no slots and the mask below would be
    // meaningless. Only a changed count is noticed here: renaming an entry in place needs
    // Invalidate.
    if (count_ != list.size()) Rebuild(list, nameOf);
    size_t mask = slots_.size() - 1;
    // Probing ends at a free slot, which exists because at least half stay free. Entries go in by
    // list order, so of two equal names the earlier is found, as in a linear scan.
    for (size_t at = Hash(name) & mask; slots_[at] != 0; at = (at + 1) & mask) {
      size_t entry = slots_[at] - 1;
      if (NamesEqual(nameOf(list[entry]), name)) return entry;
    }
    return list.size();
  }

  // The list's last entry was just added.
  template <typename List, typename NameOf>
  void Added(const List& list, NameOf nameOf) {
    // After Invalidate, count_ + 1 wraps to 0, which never equals the size of a list that has just
    // grown.
    if (count_ + 1 != list.size()) return;  // out of step already: rebuilt at the next Find
    if ((count_ + 1) * 2 > slots_.size()) {
      Rebuild(list, nameOf);
      return;
    }
    Insert(Hash(nameOf(list.back())), list.size() - 1);
    ++count_;
  }

  // For changes that shift positions, since the slots store positions.
  void Invalidate() { count_ = static_cast<size_t>(-1); }

 private:
  static size_t Hash(std::u16string_view name) {
    uint32_t hash = 2166136261u;
    // Folding before mixing gives names that NamesEqual accepts the same hash; without it, a
    // lookup in another case could miss.
    for (char16_t c : name) hash = (hash ^ FoldCase(c)) * 16777619u;
    return hash;
  }

  template <typename List, typename NameOf>
  void Rebuild(const List& list, NameOf nameOf) {
    // The size stays a power of two because the probes wrap with a mask. Sixteen entries need 34
    // slots and get 64, which lasts until the 33rd entry makes Added rebuild with 128.
    size_t size = 16;
    while (size < list.size() * 2 + 2) size *= 2;
    slots_.assign(size, 0);
    for (size_t i = 0; i < list.size(); ++i) Insert(Hash(nameOf(list[i])), i);
    count_ = list.size();
  }

  void Insert(size_t hash, size_t entry) {
    size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<uint32_t>(entry + 1);
  }

  std::pmr::vector<uint32_t> slots_;
  size_t count_ = static_cast<size_t>(-1);
};

namespace {

std::u16string_view ChildName(const KeyPtr& key) { return key->name; }
std::u16string_view ValueName(const Value& value) { return value.name; }

}  // namespace

Key* Key::FindChild(std::u16string_view name) {
  if (children.size() < kIndexAt) {
    for (auto& child : children) {
      if (NamesEqual(child->name, name)) return child.get();
    }
    return nullptr;
  }
  if (childIndex_ == nullptr) childIndex_ = children.get_allocator().new_object<NameIndex>(children.get_allocator());
  size_t at = childIndex_->Find(children, ChildName, name);
  return at == children.size() ? nullptr : children[at].get();
}

size_t Key::ValueIndex(std::u16string_view name) {
  if (values.size() < kIndexAt) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (NamesEqual(values[i].name, name)) return i;
    }
    return values.size();
  }
  if (valueIndex_ == nullptr) valueIndex_ = values.get_allocator().new_object<NameIndex>(values.get_allocator());
  return valueIndex_->Find(values, ValueName, name);
}

// The pointer goes into the values vector, so adding, inserting or removing a value can invalidate
// it. Key pointers survive such changes to children, whose vector holds only pointers.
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

Key* Key::AddChild(std::u16string_view name) { return AddChild(ArenaText(name, children.get_allocator())); }

Key* Key::AddChild(ArenaText name) {
  Allocator allocator = children.get_allocator();
  // Key declares allocator_type, so new_object passes the arena's allocator to its constructor and
  // the new key's own lists live there too.
  KeyPtr child(allocator.new_object<Key>());
  child->name = name;
  child->parent = this;
  children.push_back(std::move(child));
  if (childIndex_ != nullptr) childIndex_->Added(children, ChildName);
  return children.back().get();
}

void Key::InsertChild(size_t index, KeyPtr child) {
  child->parent = this;
  children.insert(children.begin() + static_cast<ptrdiff_t>(index), std::move(child));
  if (childIndex_ != nullptr) childIndex_->Invalidate();
}

// The removed key keeps its subtree and its parent pointer, and stays in memory even if the result
// is dropped. The index must be below children.size().
KeyPtr Key::RemoveChild(size_t index) {
  KeyPtr child = std::move(children[index]);
  children.erase(children.begin() + static_cast<ptrdiff_t>(index));
  if (childIndex_ != nullptr) childIndex_->Invalidate();
  return child;
}

Value& Key::AddValue(std::u16string_view name) { return AddValue(ArenaText(name, values.get_allocator())); }

Value& Key::AddValue(ArenaText name) {
  values.emplace_back();
  values.back().name = name;
  if (valueIndex_ != nullptr) valueIndex_->Added(values, ValueName);
  return values.back();
}

void Key::InsertValue(size_t index, Value value) {
  values.insert(values.begin() + static_cast<ptrdiff_t>(index), std::move(value));
  if (valueIndex_ != nullptr) valueIndex_->Invalidate();
}

Value Key::RemoveValue(size_t index) {
  Value value = std::move(values[index]);
  values.erase(values.begin() + static_cast<ptrdiff_t>(index));
  if (valueIndex_ != nullptr) valueIndex_->Invalidate();
  return value;
}

// A large file's bytes go to memory of their own (huge pages where the
// kernel has them): the read touches every page once.
SourceBytes::SourceBytes(size_t size) : units_(nullptr, Release{(size / 2 + 1) * sizeof(char16_t)}), size_(size) {
  // Rounded up to whole units plus room for a terminator: 4 bytes and 5 bytes both take 3 units,
  // or 6 bytes.
  const size_t bytes = units_.get_deleter().bytes;
  units_.reset(bytes >= kLargeBlockBytes ? static_cast<char16_t*>(AllocateLarge(bytes))
                                         : new char16_t[size / 2 + 1]);
  units_[size / 2] = 0;  // the odd byte's unit, or one past the end: never left unset
}

void SourceBytes::Release::operator()(char16_t* units) const noexcept {
  // Must make the same choice as the constructor, hence the allocated byte count kept in the
  // deleter.
  if (bytes >= kLargeBlockBytes) {
    FreeLarge(units, bytes);
  } else {
    delete[] units;
  }
}

Document::Document(size_t arenaBytes)
    : arena(std::make_unique<Arena>(arenaBytes)) {
  Allocator allocator(arena.get());
  for (size_t i = 0; i < kRootCount; ++i) {
    roots[i] = KeyPtr(allocator.new_object<Key>());
    roots[i]->name = ArenaText::Kept(kRootNames[i]);
  }
}

Document Document::Empty() {
  static const std::string kEmpty = [] {
    std::string bytes = "\xFF\xFE";
    // Each ASCII character followed by a zero byte is its UTF-16LE form, matching the byte-order
    // mark before it.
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
