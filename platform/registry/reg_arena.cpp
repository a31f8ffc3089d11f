#include "registry/reg_arena.h"

#include <cstddef>
#include <map>
#include <mutex>

#include "base/large_blocks.h"

namespace host::registry {

namespace {

// Where every document's arena takes its blocks: a dropped document's blocks
// are kept for the next one, which is most often the same file read again
// (another process changed it), so that reading it again touches memory that
// is already mapped rather than faulting in fresh pages. A block is reused
// only at its own size and alignment; past kKept bytes, blocks are freed.
class BlockReuse final : public std::pmr::memory_resource {
 private:
  static constexpr size_t kKept = 64u << 20;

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
    if (bytes >= kLargeBlockBytes) return AllocateLarge(bytes);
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
    if (bytes >= kLargeBlockBytes) {
      FreeLarge(block, bytes);
    } else {
      std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    }
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::mutex mutex_;
  std::multimap<std::pair<size_t, size_t>, void*> free_;
  size_t kept_ = 0;
};

}  // namespace

ArenaFirstBlock::ArenaFirstBlock(size_t size)
    : block(ArenaBlocks()->allocate(size, alignof(std::max_align_t))), bytes(size) {}

ArenaFirstBlock::~ArenaFirstBlock() { ArenaBlocks()->deallocate(block, bytes, alignof(std::max_align_t)); }

std::pmr::memory_resource* ArenaBlocks() {
  static auto* blocks = new BlockReuse;  // outlives every document, also at exit
  return blocks;
}

}  // namespace host::registry
