#include "registry/reg_document.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/chartype.h"

namespace host::registry {

namespace {

// Below this many entries a linear scan beats hashing a folded copy of the name.
constexpr size_t kIndexAt = 16;

constexpr std::u16string_view kRootNames[kRootCount] = {
    u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
    u"HKEY_CURRENT_CONFIG", u"HKEY_DYN_DATA"};

// The folded form of a name, kept in the arena for as long as the document.
std::u16string_view FoldedInArena(std::u16string_view name, Allocator allocator) {
  char16_t* text = allocator.allocate_object<char16_t>(name.size() + 1);
  for (size_t i = 0; i < name.size(); ++i) text[i] = FoldCase(name[i]);
  return std::u16string_view(text, name.size());
}

template <typename Index, typename List, typename GetName>
void Rebuild(Index& index, const List& list, GetName name) {
  index.clear();
  index.reserve(list.size() * 2);
  for (size_t i = 0; i < list.size(); ++i) index.emplace(FoldedInArena(name(list[i]), index.get_allocator()), i);
}

// Where every document's arena takes its blocks: a dropped document's blocks
// are kept for the next one, which is most often the same file read again
// (another process changed it), so that reading it again touches memory that
// is already mapped rather than faulting in fresh pages. A block is reused
// only at its own size and alignment; past kKept bytes, blocks are freed.
class BlockReuse final : public std::pmr::memory_resource {
 private:
  static constexpr size_t kKept = 256u << 20;

  void* do_allocate(size_t bytes, size_t alignment) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      auto it = free_.find({bytes, alignment});
      if (it != free_.end()) {
        void* block = it->second;
        free_.erase(it);
        kept_ -= bytes;
        return block;
      }
    }
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }

  void do_deallocate(void* block, size_t bytes, size_t alignment) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (kept_ + bytes <= kKept) {
        free_.emplace(std::pair{bytes, alignment}, block);
        kept_ += bytes;
        return;
      }
    }
    std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::mutex mutex_;
  std::multimap<std::pair<size_t, size_t>, void*> free_;
  size_t kept_ = 0;
};

std::pmr::memory_resource* Blocks() {
  static auto* blocks = new BlockReuse;  // outlives every document, also at exit
  return blocks;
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
  if (childIndex_ == nullptr) childIndex_ = children.get_allocator().new_object<Index>();
  if (childIndex_->size() != children.size()) {
    Rebuild(*childIndex_, children, [](const KeyPtr& k) { return std::u16string_view(k->name); });
  }
  auto it = childIndex_->find(FoldedForLookup(name));
  return it == childIndex_->end() ? nullptr : children[it->second].get();
}

size_t Key::ValueIndex(std::u16string_view name) {
  if (values.size() < kIndexAt) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (NamesEqual(values[i].name, name)) return i;
    }
    return values.size();
  }
  if (valueIndex_ == nullptr) valueIndex_ = values.get_allocator().new_object<Index>();
  if (valueIndex_->size() != values.size()) {
    Rebuild(*valueIndex_, values, [](const Value& v) { return std::u16string_view(v.name); });
  }
  auto it = valueIndex_->find(FoldedForLookup(name));
  return it == valueIndex_->end() ? values.size() : it->second;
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
  Allocator allocator = children.get_allocator();
  KeyPtr child(allocator.new_object<Key>());
  child->name = name;
  child->parent = this;
  if (childIndex_ != nullptr && !childIndex_->empty()) childIndex_->emplace(FoldedInArena(name, allocator), children.size());
  children.push_back(std::move(child));
  return children.back().get();
}

void Key::InsertChild(size_t index, KeyPtr child) {
  child->parent = this;
  children.insert(children.begin() + static_cast<ptrdiff_t>(index), std::move(child));
  if (childIndex_ != nullptr) childIndex_->clear();
}

KeyPtr Key::RemoveChild(size_t index) {
  KeyPtr child = std::move(children[index]);
  children.erase(children.begin() + static_cast<ptrdiff_t>(index));
  if (childIndex_ != nullptr) childIndex_->clear();
  return child;
}

Value& Key::AddValue(std::u16string_view name) {
  if (valueIndex_ != nullptr && !valueIndex_->empty()) valueIndex_->emplace(FoldedInArena(name, values.get_allocator()), values.size());
  values.emplace_back();
  values.back().name.Assign(name, values.get_allocator());
  return values.back();
}

void Key::InsertValue(size_t index, Value value) {
  values.insert(values.begin() + static_cast<ptrdiff_t>(index), std::move(value));
  if (valueIndex_ != nullptr) valueIndex_->clear();
}

Value Key::RemoveValue(size_t index) {
  Value value = std::move(values[index]);
  values.erase(values.begin() + static_cast<ptrdiff_t>(index));
  if (valueIndex_ != nullptr) valueIndex_->clear();
  return value;
}

SourceBytes::SourceBytes(size_t size)
    : units_(std::make_unique_for_overwrite<char16_t[]>(size / 2 + 1)), size_(size) {
  units_[size / 2] = 0;  // the odd byte's unit, or one past the end: never left unset
}

Document::Document() : arena(std::make_unique<std::pmr::monotonic_buffer_resource>(16 * 1024, Blocks())) {
  Allocator allocator(arena.get());
  for (size_t i = 0; i < kRootCount; ++i) {
    roots[i] = KeyPtr(allocator.new_object<Key>());
    roots[i]->name = kRootNames[i];
  }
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
