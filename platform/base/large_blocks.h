// Memory for blocks of a megabyte and more, taken from the system in ranges
// aligned to 2 MB and marked for huge pages. A fresh 4 KB page costs a fault
// on first touch, and a registry file and its document run to thousands of
// them; a huge page is one fault. Where the kernel gives no huge pages the
// block is ordinary memory.
#pragma once

#include <cstddef>

namespace host {

inline constexpr size_t kLargeBlockBytes = 1u << 20;

// Throws std::bad_alloc when the system has no room.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes) noexcept;

// For a list that grows past a megabyte: its storage from AllocateLarge then.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}  // NOLINT: converts as std::allocator does

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    return static_cast<T*>(bytes >= kLargeBlockBytes ? AllocateLarge(bytes) : ::operator new(bytes));
  }
  void deallocate(T* items, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kLargeBlockBytes) {
      FreeLarge(items, bytes);
    } else {
      ::operator delete(items);
    }
  }
  friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace host
