// Text and bytes kept in a registry document's arena: a pointer and a size,
// nothing freed one by one. Copying one shares its storage; whatever changes
// it (Assign, or a new one moved in) takes new storage from the arena.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <span>
#include <string_view>

namespace host::registry {

using Allocator = std::pmr::polymorphic_allocator<>;

// Where every document's arena takes its blocks (see reg_arena.cpp); it
// outlives every document, also at exit.
std::pmr::memory_resource* ArenaBlocks();

// The first block of an arena, taken from ArenaBlocks and given back.
struct ArenaFirstBlock {
  explicit ArenaFirstBlock(size_t bytes);
  ~ArenaFirstBlock();
  ArenaFirstBlock(const ArenaFirstBlock&) = delete;
  ArenaFirstBlock& operator=(const ArenaFirstBlock&) = delete;

  void* block;
  size_t bytes;
};

// A document's arena: a monotonic resource handed its first block, of what
// the document is expected to need. A block the resource takes itself keeps
// the resource's own record at the block's far end, which touches a page
// there for a few bytes: a huge page, 2 MB, for a block of a megabyte or
// more. Later blocks, rarely needed, are taken so all the same.
class Arena : private ArenaFirstBlock, public std::pmr::monotonic_buffer_resource {
 public:
  explicit Arena(size_t firstBlockBytes)
      : ArenaFirstBlock(firstBlockBytes), monotonic_buffer_resource(block, bytes, ArenaBlocks()) {}
  // The later blocks go back before the first.
  ~Arena() override { release(); }
};

class ArenaText {
 public:
  ArenaText() = default;
  ArenaText(std::u16string_view text, Allocator allocator) { Assign(text, allocator); }

  // Text that outlives the document without a copy: the document's own source
  // bytes, or a constant.
  static ArenaText Kept(std::u16string_view stable) {
    ArenaText text;
    text.data_ = stable.data();
    text.size_ = static_cast<uint32_t>(stable.size());
    return text;
  }

  void Assign(std::u16string_view text, Allocator allocator) {
    char16_t* units = text.empty() ? nullptr : allocator.allocate_object<char16_t>(text.size());
    if (!text.empty()) std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
    data_ = units;
    size_ = static_cast<uint32_t>(text.size());
  }

  const char16_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::u16string_view view() const { return std::u16string_view(data_ == nullptr ? u"" : data_, size_); }
  operator std::u16string_view() const { return view(); }
  friend bool operator==(const ArenaText& a, const ArenaText& b) { return a.view() == b.view(); }

 private:
  const char16_t* data_ = nullptr;
  uint32_t size_ = 0;
};

class ArenaBytes {
 public:
  ArenaBytes() = default;
  ArenaBytes(const uint8_t* first, const uint8_t* last, Allocator allocator) {
    Assign(first, static_cast<size_t>(last - first), allocator);
  }

  void Assign(const uint8_t* bytes, size_t size, Allocator allocator) {
    uint8_t* copy = size == 0 ? nullptr : allocator.allocate_object<uint8_t>(size);
    if (size != 0) std::memcpy(copy, bytes, size);
    data_ = copy;
    size_ = static_cast<uint32_t>(size);
  }

  // UTF-16 text as a string's data: its units, little-endian, and a zero unit.
  void AssignText(const char16_t* units, size_t count, Allocator allocator) {
    const size_t size = (count + 1) * sizeof(char16_t);
    data_ = allocator.allocate_object<uint8_t>(size);
    if (count != 0) std::memcpy(data_, units, count * sizeof(char16_t));
    data_[size - 2] = data_[size - 1] = 0;
    size_ = static_cast<uint32_t>(size);
  }

  // New storage of `size` bytes, all zero.
  void AssignZeros(size_t size, Allocator allocator) {
    data_ = size == 0 ? nullptr : allocator.allocate_object<uint8_t>(size);
    if (size != 0) std::memset(data_, 0, size);
    size_ = static_cast<uint32_t>(size);
  }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  std::span<const uint8_t> span() const { return std::span<const uint8_t>(data_, size_); }
  operator std::span<const uint8_t>() const { return span(); }
  void swap(ArenaBytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  friend bool operator==(const ArenaBytes& a, const ArenaBytes& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
  }

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace host::registry
