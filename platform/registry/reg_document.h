// The registry as it lives in memory: a tree of keys and values, and every
// section and line of the file it was read from in file order, so that writing
// it back touches only the lines of what changed. The tree is what applying
// the file's lines in order gives ([-KEY] and "name"=- lines, a key's repeated
// sections, a value set twice); a change edits the line that won, or adds one
// after it. Parse and Serialize convert it from and to the desktop registry
// editor's .reg format. Not thread-safe; the store serialises access.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/large_blocks.h"
#include "registry/reg_arena.h"

namespace host::registry {

// Limits past which a file or a call is refused rather than trusted.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxValueBytes = 16u << 20;
inline constexpr size_t kMaxDepth = 512;
inline constexpr size_t kMaxFileBytes = 512u << 20;

// A byte range of Document::source; empty means "no original text".
struct Span {
  uint32_t offset = 0;
  uint32_t length = 0;
  bool empty() const { return length == 0; }
};

// Keys, values and their names and data live in the document's arena: a parse
// allocates a few large blocks, and dropping a document frees them at once.
using Bytes = ArenaBytes;

struct Value {
  ArenaText name;  // as created; empty is the default value
  Bytes data;
  Span text;  // the line that sets it, as read; empty once changed, then written afresh
  uint32_t type = 0;
  // 1 + the index in Document::lines of the line that sets it, where a change
  // is written; 0 for a value the file does not set, written at the end of its
  // key's last section.
  uint32_t line = 0;
};

struct Key;
class NameIndex;

// A key is never deleted on its own: its memory is the arena's.
struct KeyInArena {
  void operator()(Key*) const noexcept {}
};
using KeyPtr = std::unique_ptr<Key, KeyInArena>;

// A line of a section (or a value's continued lines) kept as it was read.
struct Line {
  Span text;
  uint32_t nameBytes : 30 = 0;  // of the text before its '='
  // The value it sets while that value lives; else it is written as it stands.
  uint32_t setsValue : 1 = 0;
  // It replaced an earlier line setting the same value, which would take
  // effect again without it: a removal writes "name"=- in its place.
  uint32_t replaced : 1 = 0;
};

// A [KEY] or [-KEY] line and what follows it up to the next one, in the order
// the file has them: applying them in that order gives the registry.
struct Section {
  Span head;  // the [KEY] line
  Span tail;  // blank and comment lines after its last line
  // Its lines up to the next section, not read yet (a lazy reading reads a
  // key's lines when a call first reaches the key), written as they stand;
  // empty once read.
  Span body;
  // The key it fills; null for a section kept only as text: a deletion, a root
  // the device does not have under that spelling, a key that a later line of
  // the file deleted.
  Key* key = nullptr;
  uint32_t firstLine = 0;  // index in Document::lines
  uint32_t lineCount = 0;
  uint32_t previous = 0;   // 1 + the index of the key's previous section; 0 for its first
};

struct Key {
  using allocator_type = Allocator;
  explicit Key(const allocator_type& a) : children(a), values(a) {}
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  ArenaText name;  // as created
  Key* parent = nullptr;
  std::pmr::vector<KeyPtr> children;
  std::pmr::vector<Value> values;
  // True when the file has a section for this key, or it was created by a call;
  // keys only implied by a deeper section are written only when they must be.
  bool explicitSection = false;
  // Some of its sections' lines are not read yet (Section::body): its values
  // are known once ReadValues has read them.
  bool unread = false;
  // 1 + the index of its last section in Document::sections; 0 for a key the
  // file has no section for, which is placed when it is written.
  uint32_t lastSection = 0;

  Key* FindChild(std::u16string_view name);
  Value* FindValue(std::u16string_view name);
  size_t ChildIndex(const Key* child) const;
  size_t ValueIndex(std::u16string_view name);
  Key* AddChild(std::u16string_view name);  // the name copied into the arena
  Key* AddChild(ArenaText name);
  void InsertChild(size_t index, KeyPtr child);
  KeyPtr RemoveChild(size_t index);
  Value& AddValue(std::u16string_view name);  // the name copied into the arena
  Value& AddValue(ArenaText name);
  void InsertValue(size_t index, Value value);
  Value RemoveValue(size_t index);

 private:
  // The entries by their folded names' hash, made once a list grows long
  // enough to matter.
  NameIndex* childIndex_ = nullptr;
  NameIndex* valueIndex_ = nullptr;
};

// Utf16Le: the version 5 editor's own form. Windows1252: a file without a
// byte-order mark, under either header: the desktop editor reads it in the
// ANSI code page. Utf8Bom: a file with a UTF-8 byte-order mark, which the
// desktop editor does not import, read as UTF-8 all the same.
enum class Encoding { Utf16Le, Utf8Bom, Windows1252 };

// How the file ends its lines (the header line's break); new lines end so.
enum class LineEnd { kCrLf, kLf, kCr };

// The device has the first four roots. A desktop export may hold the last two;
// their sections are kept as they stand, out of reach of the device's calls.
enum Root { kClassesRoot, kCurrentUser, kLocalMachine, kUsers, kCurrentConfig, kDynData, kRootCount };
inline constexpr size_t kDeviceRootCount = 4;

// The bytes a document was read from, kept in storage of UTF-16 code units so
// that a UTF-16 file is read where it lies rather than copied first.
class SourceBytes {
 public:
  explicit SourceBytes(size_t size);
  char* data() { return reinterpret_cast<char*>(units_.get()); }
  const char* data() const { return reinterpret_cast<const char*>(units_.get()); }
  size_t size() const { return size_; }
  // The bytes as code units; the last one has only its low byte when the size is odd.
  const char16_t* units() const { return units_.get(); }

 private:
  struct Release {
    size_t bytes;
    void operator()(char16_t* units) const noexcept;
  };
  std::unique_ptr<char16_t[], Release> units_;
  size_t size_;
};

struct Document {
  // Declared first, so that it goes last: everything below points into it.
  std::unique_ptr<Arena> arena;
  Encoding encoding = Encoding::Utf16Le;
  LineEnd lineEnd = LineEnd::kCrLf;
  std::shared_ptr<const SourceBytes> source;  // the bytes the spans point into
  Span preamble;                              // header line and what follows it up to the first key
  std::array<KeyPtr, kRootCount> roots;
  std::vector<Root> rootOrder;    // roots in the order the file first names them
  std::vector<Section, LargeAllocator<Section>> sections;  // in file order
  std::vector<Line, LargeAllocator<Line>> lines;           // of all sections, in file order
  // The last [-KEY] line of each key path the file deletes (folded, from the
  // root's name), as 1 + its section's index: a key made anew goes after it.
  std::unordered_map<std::u16string, uint32_t> deletions;
  // 1 + the offset of the backslash that continues the last value past the
  // end of the file; 0 when the file ends otherwise. It is left out when
  // something is written after it, which it would otherwise continue into.
  uint32_t openEnd = 0;
  // 1 + the index of the section where the desktop editor's import stops
  // (a deletion under a root it does not know, a \0 escape, a header it reads
  // nothing under): it and everything after it is text, out of reach, and a
  // write that would put a line after it is refused. 0: the import reads on.
  uint32_t stop = 0;
  // The bytes the import never reads, written back after everything else:
  // from a NUL on (it reads nothing past one), or the odd last byte of a
  // UTF-16 file.
  Span trailer;
  // One line, or empty: how the desktop editor's reading of the file differs
  // from this one (it would not import it, or reads its text in another
  // encoding).
  std::string warning;

  // `arenaBytes`: the arena's first block, as much as the document is
  // expected to need, so that it is taken once.
  explicit Document(size_t arenaBytes = 16 * 1024);
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  Allocator allocator() const { return Allocator(arena.get()); }
  // An empty registry in the editor's own form: version 5 header, UTF-16LE, CRLF.
  static Document Empty();
};

// Root key names as the file spells them.
std::u16string_view RootName(Root root);

// Name comparison as the device makes it: each code unit by its simple
// uppercase mapping.
char16_t FoldCaseWide(char16_t c);  // beyond ASCII
// Inline, as names are compared and hashed unit by unit.
inline char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  return FoldCaseWide(c);
}
// Inline, as a key's names are compared with each new one.
inline bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}
std::u16string FoldName(std::u16string_view name);

// The key's path as the file names it, from the root's name.
std::u16string PathOf(const Document& doc, const Key& key);

// Reads .reg text as the desktop editor's import reads it: UTF-16LE with a
// byte-order mark, Windows-1252 without one, or UTF-8 after a UTF-8 mark.
// Lines the import passes over are kept as text, out of reach. Refuses what
// the import refuses, and what no registry could hold: on failure returns
// false and sets `error` to one line, "<name>:<line>: expected <what>"; `out`
// is then unspecified.
//
// kLazy reads every key line but a section's value lines only when a call
// first reaches its key (ReadValues), with exactly the results of reading
// everything (kWhole, which the tests and the fuzz target compare it with). A
// first pass over the file finds where its sections start; a section whose
// lines could change what follows it (a \0 escape, data continued into the
// next key line, more data than a value may hold) is read at once.
enum class ReadMode { kWhole, kLazy };
bool Parse(std::string bytes, const std::string& name, Document& out, std::string& error,
           ReadMode mode = ReadMode::kWhole);
bool Parse(std::shared_ptr<const SourceBytes> bytes, const std::string& name, Document& out, std::string& error,
           ReadMode mode = ReadMode::kWhole);

// Reads the lines of the key's sections that a lazy reading left (no-op for a
// key that has none): its values become what reading everything gives.
void ReadValues(Document& doc, Key& key);

// What a write could not keep, when `loss` is given: a name or value the
// file's encoding cannot hold exactly, or a line placed after the one where
// the desktop editor's import stops (Document::stop), which it never reads.
enum class WriteLoss { kNone, kInexactText, kPastImportEnd };

// Writes the document back in the header and encoding it was read in, its
// sections in the order they were read; a section the file did not have goes
// directly after the last section below its nearest ancestor that has one, or
// at the end.
std::string Serialize(const Document& doc, WriteLoss* loss = nullptr);

// The same bytes handed to `sink` piece by piece as they are made, so that a
// large file never has to be held whole; stops and returns false as soon as
// the sink does.
class SerializeSink {
 public:
  virtual bool Write(const char* data, size_t size) = 0;

 protected:
  ~SerializeSink() = default;
};
bool Serialize(const Document& doc, SerializeSink& sink, WriteLoss* loss = nullptr);

// How many bytes Serialize writes, without making them.
uint64_t SerializedSize(const Document& doc, WriteLoss* loss = nullptr);

// What one change adds to what Serialize writes, at most, without going
// through the whole document: the line of a value set afresh, or the section
// head of a key made afresh (without its values), each with the line breaks
// that may set it off. `exact` is set to false when the file's encoding cannot
// hold it exactly.
uint64_t ValueLineSize(const Document& doc, const Value& value, bool* exact);
uint64_t KeySectionSize(const Document& doc, const Key& key, bool* exact);

}  // namespace host::registry
