// Where the writer puts each section: the file's own in the order read, each
// new key's after the sections of its nearest ancestor that has one.
#pragma once

#include <cstdint>
#include <vector>

#include "registry/reg_document.h"

namespace host::registry {

class WriteOrder {
 public:
  // A section of the file (section is 1 + its index), or a key the file has no
  // section for (fresh).
  struct Entry {
    uint32_t section = 0;
    const Key* fresh = nullptr;
  };

  explicit WriteOrder(const Document& doc);

  const std::vector<Entry>& entries() const { return entries_; }
  // Whether a section's key is still in the tree: one deleted since the file
  // was read is not written.
  bool Live(uint32_t section) const { return live_[section - 1] != 0; }
  // The value that a line of the file (an index in Document::lines) sets,
  // while that value lives.
  const Value* ValueAt(size_t line) const { return valueAt_[line]; }

 private:
  void Collect(const Document& doc, const Key& key, std::vector<const Key*>& fresh);

  std::vector<Entry> entries_;
  std::vector<char> live_;
  std::vector<const Value*> valueAt_;
};

// Whether the key is written with a [KEY] line: when the file or a call gave
// it a section, when it has values, or when nothing below it would name it.
bool HasHead(const Key& key);

}  // namespace host::registry
