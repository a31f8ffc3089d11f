// The command line's output: UTF-8 lines on stdout (data) and stderr (errors),
// each starting with the prefix of the file being worked on, if any.
#pragma once

#include <wintypes.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/frontend.h"

namespace cli {

// Where the lines go: stdout and stderr, unless a file's run in a batch's
// own process catches them as a child's would be.
void SetStreams(FILE* out, FILE* err);

// "FILE: " while a registry file is worked on; empty otherwise.
void SetLinePrefix(std::string prefix);

void Out(std::u16string_view text);
void Err(std::u16string_view text);
// A line as it stands: no prefix.
void OutRaw(std::string_view utf8);
// "<program>: text" on stderr, for what concerns the command line itself;
// control characters are written \uXXXX, as in every other line.
void Complain(std::string_view programName, std::string_view utf8);

// Text for a line: control characters and lone surrogates as \uXXXX, nothing
// else changed.
std::string Printable(std::u16string_view text);
// A value the user gave (bytes), for an error line: printable, and a long one
// cut to its start and its length, so that the line stays readable.
std::string Shortened(std::string_view value);
// A JSON string literal, quotes included: UTF-8, with control characters and
// lone surrogates as \uXXXX.
std::string JsonString(std::u16string_view text);

// The device without a screen: the program's message boxes become lines,
// Information on stdout and the others on stderr, nobody answers a question
// (the result is No) and no input comes. While held, the boxes are kept
// instead. What else the device shows (the wait cursor, the bubble, its
// windows) still reaches `watcher`, the front end in place before, if any.
class ConsoleFrontEnd : public host::FrontEnd {
 public:
  explicit ConsoleFrontEnd(host::FrontEnd* watcher) : watcher_(watcher) {}

  int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
  bool WaitForInput(std::chrono::milliseconds) override { return false; }
  void Wake() override {}
  void WindowChanged(HWND window, host::WindowChange change) override;
  void BubblesChanged() override;
  void WaitCursorChanged(bool waiting) override;
  void Beeped(UINT type) override;

  struct Box {
    std::u16string text;
    UINT type;
  };
  void Hold() { held_ = true; }
  // The boxes kept since Hold, which ends.
  std::vector<Box> Release();
  // A box as a line.
  static void Write(const Box& box);

 private:
  host::FrontEnd* watcher_;
  bool held_ = false;
  std::vector<Box> kept_;
};

}  // namespace cli
