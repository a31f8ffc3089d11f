// Host side of the device's shortcut files.
//
// On disk a shortcut is one line of 8-bit text, "N#target", where N is the
// decimal count of the characters after '#', with no line end. The text is in
// the device's Western-European ANSI code page, Windows-1252: one byte per
// character, so N is also the byte count. A character beyond that code page
// cannot be stored and SHCreateShortcut refuses it rather than writing '?'.
#pragma once

#include <wintypes.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host::shortcut {

// The target buffer SHCreateShortcut accepts, terminating zero included, as the
// shell documents it (256 characters: MAX_PATH less room for "NNN#").
inline constexpr size_t kTargetBufferSize = MAX_PATH - 4;

// The file's bytes for `target`, or none when a character has no Windows-1252 byte.
std::optional<std::string> EncodeShortcut(std::u16string_view target);

// Reads the shortcut at a device path as the shell does: the N characters after
// '#'. Returns 0 and sets `target`, or a Win32 error: the image's error for a
// missing file or a path outside the image, ERROR_ACCESS_DENIED for a folder,
// a FIFO or anything else that is not a regular file,
// ERROR_READ_FAULT, or ERROR_BAD_FORMAT when the text is not "N#" followed by
// at least N characters. `target` is untouched on failure.
DWORD ReadShortcut(std::u16string_view devicePath, std::u16string& target);

// Test hook: `after` runs each time SHCreateShortcut has made a shortcut, with
// its device path, so that a test can have another process act at that exact
// point; empty removes it.
void AfterCreate(std::function<void(std::u16string_view devicePath)> after);

}  // namespace host::shortcut
