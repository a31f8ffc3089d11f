// Why a write to the registry file failed, in words, for the command line's
// error line: the dialog's text, then this in parentheses.
#pragma once

#include <wintypes.h>

#include <filesystem>
#include <string>

namespace cli {

// The cause of `error` (a Win32 result of the registry) on `file`: the host's
// own words where the file tells which cause it was (a read-only file system,
// a file without write permission, the file-size limit), else the error's.
// Empty for 0.
std::u16string WriteFailureReason(LONG error, const std::filesystem::path& file);

}  // namespace cli
