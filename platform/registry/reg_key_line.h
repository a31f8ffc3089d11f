// Reading the [KEY] and [-KEY] lines of .reg text as the desktop editor's
// import reads them, into the document's sections and tree: a key line opens
// its key (or, where the import cannot open it, a section out of reach), and
// a deletion takes its key and everything below it away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registry/reg_cursor.h"

namespace host::registry {

enum class KeyLine {
  kSection,  // a section added to the document
  kStop,     // the import ends at this line: a deletion under a root it does not know
  kRefused,  // a line no registry can apply (deleting a root, keys too deep)
};

template <typename Unit>
class KeyLineReader {
 public:
  explicit KeyLineReader(Document& doc) : doc_(doc) {}

  // Whether the line at the cursor, q at its [, is one the import reads as a
  // key line. It passes over one with a blank after the [ or no ] at all, and
  // the key before it stays open.
  static bool IsKeyLine(const Unit* p, size_t q, size_t end);
  static bool IsKeyLine(const Cursor<Unit>& c, size_t q) { return IsKeyLine(c.p, q, c.end); }

  // Reads the key line at the cursor (IsKeyLine), q at its [. On kRefused,
  // `what` says what was expected. `reserve`: the key's values are read next,
  // and room for them is made at once.
  KeyLine Read(Cursor<Unit>& c, size_t q, std::string& what, bool reserve = true);

 private:
  KeyLine Closed(Section& section);
  bool ReadNames(const Cursor<Unit>& c, size_t q, size_t close, size_t reused, size_t& count, bool& fits,
                 std::string& what);
  void ReadKeys(Cursor<Unit>& c, Key* key, size_t level, size_t count, size_t q, size_t close, Section& section,
                bool reserve);
  size_t SharedLevels(const Cursor<Unit>& c, size_t q, size_t close) const;
  Key* AddChild(const Cursor<Unit>& c, Key& parent, size_t i);
  void Orphan(Key& key);

  Document& doc_;
  // The names go into strings kept from one line to the next, so that a key
  // line of names seen before allocates nothing.
  std::vector<std::u16string> parts_;  // the names of the key line being read
  std::vector<size_t> partFrom_;       // where each of those names starts
  std::vector<size_t> ends_;           // where each ends, from the line's first name
  std::vector<Key*> prevKeys_;         // the keys of the last key line's names (none: forgotten)
  std::vector<size_t> prevEnds_;       // where its names end, from its first name
  size_t prevFrom_ = 0;                // where its first name starts
  size_t prevLength_ = 0;              // up to its closing bracket
};

}  // namespace host::registry
