// Reading a value line of .reg text as the desktop editor's import reads it:
// its name, its data in one of the forms the import knows (a quoted string,
// dword:, hex: or hex(N):, continued over lines that end in a backslash), and
// 8-bit text widened by the code page. A line the import passes over is
// passed over here too, and its caller keeps it as text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registry/reg_cursor.h"

namespace host::registry {

// Leaves the bytes a resize adds as they are: every one of them is written
// before it is read, and a value's room is made afresh for each line.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}  // NOLINT: converts as std::allocator does
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using DataBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

enum class ValueLine {
  kSet,      // name, type and data read
  kDelete,   // "name"=-
  kSkipped,  // passed over, as the import passes it over
  kStop,     // the import ends at this line (a \0 in a quoted name or string)
  kRefused,  // more data than a value may hold
};

template <typename Unit>
class ValueLineReader {
 public:
  // `ansi`: 8-bit text of the code page (else UTF-8, for 8-bit units).
  explicit ValueLineReader(bool ansi) : ansi_(ansi) {}

  // Reads the value line at the cursor, q at its '"' or '@', and the lines its
  // data continues over; leaves the cursor at the line after the last one it
  // took.
  ValueLine Read(Cursor<Unit>& c, size_t q);

  // Of the line just read:
  std::u16string_view name() const { return name_; }
  bool nameInPlace() const { return nameInPlace_; }  // name() is the file's own text
  size_t nameEnd() const { return nameEnd_; }          // past the name on its line
  uint32_t type() const { return type_; }
  // The data: a UTF-16 string without escapes as it lies in the file
  // (plain().data() non-null), else data().
  std::u16string_view plain() const { return plain_; }
  const DataBuffer& data() const { return data_; }
  // 1 + the offset of the backslash that continues the data past the end of
  // the file; 0 when the data ends otherwise.
  uint32_t openEnd() const { return openEnd_; }

 private:
  enum class Quoted { kRead, kOpen, kNul };
  enum class HexLine { kDone, kContinued, kBad };

  ValueLine Skip(Cursor<Unit>& c);
  size_t PlainQuotedEnd(const Cursor<Unit>& c, size_t q) const;
  Quoted ReadQuoted(const Cursor<Unit>& c, size_t& q, std::u16string& out);
  ValueLine ReadDword(Cursor<Unit>& c, size_t q);
  bool ReadHexType(const Cursor<Unit>& c, size_t& q, size_t end);
  ValueLine ReadHex(Cursor<Unit>& c, size_t q, size_t end);
  HexLine ReadHexLine(const Cursor<Unit>& c, size_t q, size_t end, size_t& backslash);
  std::u16string ToText(std::basic_string_view<Unit> units) const;

  bool ansi_;
  std::u16string_view name_;
  bool nameInPlace_ = false;
  size_t nameEnd_ = 0;
  uint32_t type_ = 0;
  std::u16string_view plain_;
  uint32_t openEnd_ = 0;
  std::u16string name16_;  // the name, when it is not read in place
  std::u16string text16_;  // a quoted string's text
  std::basic_string<Unit> narrow_;
  DataBuffer data_;
};

}  // namespace host::registry
