#include "registry/reg_key_line.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/utf.h"
#include "registry/windows_1252.h"

namespace host::registry {

namespace {

template <typename Unit>
std::u16string ToText(std::basic_string_view<Unit> units, bool ansi) {
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return std::u16string(units);
  } else {
    if (!ansi) return host::ToUtf16(units);  // UTF-8 was checked whole before
    std::u16string text(units.size(), u'\0');
    for (size_t i = 0; i < units.size(); ++i) text[i] = FromWindows1252(static_cast<uint8_t>(units[i]));
    return text;
  }
}

template <typename Unit>
void AssignText(std::u16string& to, std::basic_string_view<Unit> units, bool ansi) {
  if constexpr (std::is_same_v<Unit, char16_t>) {
    to.assign(units);
  } else {
    to = ToText(units, ansi);
  }
}

void AppendFolded(std::u16string& path, std::u16string_view name) {
  for (char16_t c : name) path += FoldCase(c);
}

Root FindRoot(std::u16string_view name) {
  for (size_t r = 0; r < kRootCount; ++r) {
    if (NamesEqual(name, RootName(static_cast<Root>(r)))) return static_cast<Root>(r);
  }
  return kRootCount;
}

}  // namespace

template <typename Unit>
bool KeyLineReader<Unit>::IsKeyLine(const Unit* p, size_t q, size_t end) {
  ++q;
  if (q < end && Cursor<Unit>::IsBlank(p[q])) return false;
  for (size_t i = end; i > q; --i) {
    if (p[i - 1] == Unit(']')) return true;
  }
  return false;
}

// A key line the import cannot open: it closes the key before it, and the
// values after it go nowhere.
template <typename Unit>
KeyLine KeyLineReader<Unit>::Closed(Section& section) {
  prevKeys_.clear();
  doc_.sections.push_back(section);
  return KeyLine::kSection;
}

template <typename Unit>
KeyLine KeyLineReader<Unit>::Read(Cursor<Unit>& c, size_t q, std::string& what, bool reserve) {
  ++q;
  // The name ends at the last ]: the import passes over what follows it.
  size_t close = c.end;
  while (close > q && c.p[close - 1] != Unit(']')) --close;
  --close;
  Section section;
  section.head = c.SpanOf(c.pos, c.next);
  section.firstLine = static_cast<uint32_t>(doc_.lines.size());

  if (q < close && c.p[q] == Unit('-')) {
    // A deletion closes the key before it. The import deletes only what
    // starts with an H; a root it does not know there ends the import.
    ++q;
    prevKeys_.clear();
    if (q == close || (c.p[q] != Unit('H') && c.p[q] != Unit('h'))) return Closed(section);
    size_t count = 0;
    bool fits = true;
    if (!ReadNames(c, q, close, 0, count, fits, what)) return KeyLine::kRefused;
    const Root found = FindRoot(parts_[0]);
    if (found == kRootCount) return KeyLine::kStop;
    if (count == 1) {
      what = "a key below the root to delete (root keys cannot be deleted)";
      return KeyLine::kRefused;
    }
    if (std::find(doc_.rootOrder.begin(), doc_.rootOrder.end(), found) == doc_.rootOrder.end()) {
      doc_.rootOrder.push_back(found);
    }
    std::u16string path(RootName(found));
    for (size_t i = 1; i < count; ++i) {
      path += u'\\';
      AppendFolded(path, parts_[i]);
    }
    Key* key = doc_.roots[found].get();
    for (size_t i = 1; i < count && key != nullptr; ++i) key = key->FindChild(parts_[i]);
    if (key != nullptr) {
      Orphan(*key);
      key->parent->RemoveChild(key->parent->ChildIndex(key));
    }
    doc_.sections.push_back(section);
    doc_.deletions[path] = static_cast<uint32_t>(doc_.sections.size());
    return KeyLine::kSection;
  }

  // The keys the names share with the last key line's are that line's:
  // sections of one parent follow each other, and a deletion, the only line
  // that takes keys away, forgets them.
  const size_t reused = SharedLevels(c, q, close);
  size_t count = 0;
  bool fits = true;
  if (!ReadNames(c, q, close, reused, count, fits, what)) return KeyLine::kRefused;
  // The device makes no key of a longer name, nor of none.
  if (!fits || count == 0) return Closed(section);
  if (reused > 0) {
    ReadKeys(c, prevKeys_[reused - 1], reused, count, q, close, section, reserve);
    return KeyLine::kSection;
  }
  const Root found = FindRoot(parts_[0]);
  // A root the import does not know, its short names among them: the
  // section is kept as it stands, out of the device's reach.
  if (found == kRootCount) return Closed(section);
  if (std::find(doc_.rootOrder.begin(), doc_.rootOrder.end(), found) == doc_.rootOrder.end()) {
    doc_.rootOrder.push_back(found);
  }
  prevKeys_.assign(1, doc_.roots[found].get());
  ReadKeys(c, prevKeys_[0], 1, count, q, close, section, reserve);
  return KeyLine::kSection;
}

// The names of the key line from q to close, after the first `reused` of the
// last line's, into parts_; `fits` is false for a name longer than a key's.
template <typename Unit>
bool KeyLineReader<Unit>::ReadNames(const Cursor<Unit>& c, size_t q, size_t close, size_t reused, size_t& count,
                                    bool& fits, std::string& what) {
  const bool ansi = doc_.encoding == Encoding::Windows1252;
  size_t from = q;
  if (reused > 0) {
    count = reused;
    from = q + prevEnds_[reused - 1] + 1;
    if (ends_.size() < reused) ends_.resize(reused);
    std::copy(prevEnds_.begin(), prevEnds_.begin() + static_cast<ptrdiff_t>(reused), ends_.begin());
  }
  // Each name ends at a backslash or at the closing bracket.
  for (size_t i = from; i <= close; ++i) {
    while (i < close && c.p[i] != Unit('\\')) ++i;
    // The import reads a doubled or a trailing backslash after the root as
    // one separator; before the root, it finds no root.
    if (i == from && count > 0) {
      from = i + 1;
      continue;
    }
    if (count == ends_.size()) ends_.emplace_back();
    ends_[count] = i - q;
    if (count == parts_.size()) parts_.emplace_back();
    if (count == partFrom_.size()) partFrom_.emplace_back();
    partFrom_[count] = from;
    AssignText(parts_[count++], std::basic_string_view<Unit>(c.p + from, i - from), ansi);
    if (parts_[count - 1].size() > kMaxKeyNameLength) fits = false;
    if (count > kMaxDepth) {
      what = "at most 512 levels of keys";
      return false;
    }
    from = i + 1;
  }
  return true;
}

// The keys of the names from `level` on, below `key`, and the section of the last.
template <typename Unit>
void KeyLineReader<Unit>::ReadKeys(Cursor<Unit>& c, Key* key, size_t level, size_t count, size_t q, size_t close,
                                   Section& section, bool reserve) {
  prevKeys_.resize(level);
  for (size_t i = level; i < count; ++i) {
    Key* child = key->FindChild(parts_[i]);
    key = child != nullptr ? child : AddChild(c, *key, i);
    prevKeys_.push_back(key);
  }
  prevFrom_ = q;
  prevLength_ = close - q;
  prevEnds_.assign(ends_.begin(), ends_.begin() + static_cast<ptrdiff_t>(count));
  key->explicitSection = true;
  // Room for the section's values at once: a list grown one by one would
  // leave its smaller copies in the arena.
  if (reserve && key->values.capacity() == 0) key->values.reserve(c.CountValueLines(c.next));
  section.key = key;
  section.previous = key->lastSection;
  doc_.sections.push_back(section);
  key->lastSection = static_cast<uint32_t>(doc_.sections.size());
}

// How many names of the key line from q to close are, separator included,
// the last line's own text: their keys are that line's.
template <typename Unit>
size_t KeyLineReader<Unit>::SharedLevels(const Cursor<Unit>& c, size_t q, size_t close) const {
  if (prevKeys_.empty()) return 0;
  const size_t length = std::min(close - q, prevLength_);
  // Four units at a time: key lines of one parent share long prefixes.
  size_t same = 0;
  while (same + 4 <= length && std::memcmp(c.p + q + same, c.p + prevFrom_ + same, 4 * sizeof(Unit)) == 0) same += 4;
  while (same < length && c.p[q + same] == c.p[prevFrom_ + same]) ++same;
  size_t levels = 0;
  while (levels < prevKeys_.size() && prevEnds_[levels] < same) ++levels;
  return levels;
}

// A key for the i-th name of the key line; in UTF-16 its name is the file's
// own text, not a copy.
template <typename Unit>
Key* KeyLineReader<Unit>::AddChild(const Cursor<Unit>& c, Key& parent, size_t i) {
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return parent.AddChild(ArenaText::Kept(std::u16string_view(c.p + partFrom_[i], parts_[i].size())));
  } else {
    return parent.AddChild(parts_[i]);
  }
}

// Every section of the key and of the keys below it becomes text only: a
// [-KEY] line deleted what they made.
template <typename Unit>
void KeyLineReader<Unit>::Orphan(Key& key) {
  for (uint32_t s = key.lastSection; s != 0; s = doc_.sections[s - 1].previous) doc_.sections[s - 1].key = nullptr;
  for (auto& child : key.children) Orphan(*child);
}

template class KeyLineReader<char>;
template class KeyLineReader<char16_t>;

}  // namespace host::registry
