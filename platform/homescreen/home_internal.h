// Shared by the device shell's sources.
#pragma once

#include "homescreen/host_homescreen.h"

#include <filesystem>
#include <string>

namespace host::homescreen::internal {

// The home screen's window, or null when none runs.
HWND HomeWindow();

// The shell's part of the device data (its launchers, the programs' icons).
void SetShellData(const DeviceData& data);
const DeviceData& ShellData();

// A shortcut that leads to itself, or round a circle, ends here.
inline constexpr int kMaxShortcutDepth = 8;

// The file's name without folder and extension, as the shell titles it.
std::u16string Title(const std::u16string& path);
// Without the blanks around it and the quotes it stands in.
std::u16string Unquoted(std::u16string s);
// A command line's program and the rest: the program is quoted, or runs to
// the first blank.
void SplitCommandLine(const std::u16string& line, std::u16string& program, std::u16string& arguments);
// A program named without its folder is where the device keeps its programs.
std::u16string WithFolder(const std::u16string& program);
// The host file of an existing device path, or empty.
std::filesystem::path Existing(const std::u16string& devicePath);

enum class ShortcutRead { Read, NotAShortcut, Unreadable };
// A shortcut file holds "N#command line", N the length of what follows. Only a
// regular file is read: a folder or a FIFO under a shortcut's name is refused
// at once, never waited on.
ShortcutRead ReadShortcut(const std::filesystem::path& file, std::u16string& commandLine);

// Installs the file at `devicePath` with the device's installer and shows
// its result, when the name is a package's (.cab, .cpf, .xml); false, and
// nothing done, for any other file.
bool InstallPackage(const std::u16string& devicePath);

}  // namespace host::homescreen::internal
