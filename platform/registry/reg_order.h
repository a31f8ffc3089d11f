// Where the writer puts each section: the file's own in the order read, each
// new key's after the sections of its nearest ancestor that has one.
#pragma once

#include <cstdint>
#include <unordered_map>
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
  // Whether the value a line of the file (an index in Document::lines) sets
  // still lives.
  bool ValueLives(size_t line) const { return valueLives_[line]; }
  // That value when it no longer has that line's text (it changed since), to
  // be written afresh; null when the line stands as read.
  const Value* Changed(size_t line) const {
    auto it = changed_.find(static_cast<uint32_t>(line));
    return it == changed_.end() ? nullptr : it->second;
  }

 private:
  void Collect(const Document& doc, const Key& key, std::vector<const Key*>& fresh);

  std::vector<Entry> entries_;
  std::vector<char> live_;
  // A bit per line, and the few changed values apart: a file has millions of
  // lines, and a pointer for each would outweigh the rest of the write.
  std::vector<bool> valueLives_;
  std::unordered_map<uint32_t, const Value*> changed_;
};

// Whether the key is written with a [KEY] line: when the file or a call gave
// it a section, when it has values, or when nothing below it would name it.
bool HasHead(const Key& key);

}  // namespace host::registry
