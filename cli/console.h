// The command line's output: UTF-8 lines on stdout (data) and stderr (errors),
// each starting with the prefix of the file being worked on, if any.
#pragma once

#include <wintypes.h>

#include <string>
#include <string_view>

namespace cli {

// "FILE: " while a registry file is worked on; empty otherwise.
void SetLinePrefix(std::string prefix);

void Out(std::u16string_view text);
void Err(std::u16string_view text);
// A line as it stands: no prefix.
void OutRaw(std::string_view utf8);
// "<program>: text" on stderr, for what concerns the command line itself;
// control characters are written \uXXXX, as in every other line.
void Complain(std::string_view programName, std::string_view utf8);

// An application message box as a line: Error and Question texts on stderr,
// the others on stdout. Nobody answers a question: the result is No.
int MessageLine(LPCWSTR text, UINT type);

// Text for a line: control characters as \uXXXX, nothing else changed.
std::string Printable(std::u16string_view text);
// A value the user gave, for an error line: a long one is cut to its start
// and its length, so that the line stays readable.
std::string Shortened(std::u16string_view value);
// A JSON string literal, quotes included: UTF-8, with control characters and
// lone surrogates as \uXXXX.
std::string JsonString(std::u16string_view text);

}  // namespace cli
