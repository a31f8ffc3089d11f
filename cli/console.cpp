#include "cli/console.h"

#include <winuser.h>

#include <cstdio>
#include <utility>

#include "base/utf.h"
#include "cli/text.h"

namespace cli {
namespace {

std::string linePrefix;
FILE* outStream = stdout;
FILE* errStream = stderr;

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void Escape(std::string& out, char16_t unit) {
  static const char digits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

// UTF-8 with control characters and lone surrogates escaped; `json` also
// escapes the quote and the backslash.
std::string Encode(std::u16string_view text, bool json) {
  std::string out;
  size_t plain = 0;  // start of the run not yet written
  auto flush = [&](size_t upTo) {
    out += host::ToUtf8(text.substr(plain, upTo - plain));
    plain = upTo + 1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      ++i;  // a pair is one character, written as it is
    } else if (IsHigh(unit) || IsLow(unit) || IsControl(unit)) {
      flush(i);
      Escape(out, unit);
    } else if (json && (unit == u'"' || unit == u'\\')) {
      flush(i);
      out += '\\';
      out += static_cast<char>(unit);
    }
  }
  if (plain < text.size()) flush(text.size());
  return out;
}

void Line(FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

void SetStreams(FILE* out, FILE* err) {
  outStream = out;
  errStream = err;
}

void SetLinePrefix(std::string prefix) { linePrefix = std::move(prefix); }

void Out(std::u16string_view text) { Line(outStream, linePrefix + Printable(text)); }
void Err(std::u16string_view text) { Line(errStream, linePrefix + Printable(text)); }
void OutRaw(std::string_view utf8) { Line(outStream, std::string(utf8)); }

void Complain(std::string_view programName, std::string_view utf8) {
  Line(errStream, Printable(host::ToUtf16(std::string(programName) + ": " + std::string(utf8))));
}

std::string Printable(std::u16string_view text) { return Encode(text, false); }

std::string Shortened(std::string_view value) {
  constexpr size_t kShown = 60;
  const std::u16string text = PathText(value);
  if (text.size() <= kShown + 3) return Printable(text);
  size_t cut = kShown;
  if (IsLow(text[cut]) && IsHigh(text[cut - 1])) --cut;  // not between the halves of a pair
  return Printable(std::u16string_view(text).substr(0, cut)) + "... (" + std::to_string(text.size()) + " characters)";
}

std::string JsonString(std::u16string_view text) { return "\"" + Encode(text, true) + "\""; }

int ConsoleFrontEnd::MessageBox(HWND, const std::u16string& text, const std::u16string&, UINT type) {
  if (held_) kept_.push_back({text, type});
  else Write({text, type});
  switch (type & MB_TYPEMASK) {
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

void ConsoleFrontEnd::WindowChanged(HWND window, host::WindowChange change) {
  if (watcher_) watcher_->WindowChanged(window, change);
}
void ConsoleFrontEnd::BubblesChanged() {
  if (watcher_) watcher_->BubblesChanged();
}
void ConsoleFrontEnd::WaitCursorChanged(bool waiting) {
  if (watcher_) watcher_->WaitCursorChanged(waiting);
}
void ConsoleFrontEnd::Beeped(UINT type) {
  if (watcher_) watcher_->Beeped(type);
}

void ConsoleFrontEnd::Write(const Box& box) {
  if ((box.type & MB_ICONMASK) == MB_ICONINFORMATION) Out(box.text);
  else Err(box.text);
}

std::vector<ConsoleFrontEnd::Box> ConsoleFrontEnd::Release() {
  held_ = false;
  return std::exchange(kept_, {});
}

}  // namespace cli
