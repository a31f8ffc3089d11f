// The host side of the device registry: which file holds it, and hooks for
// tests. The device's own functions (RegOpenKeyExW ...) are in winreg.h.
//
// How the file is kept:
// - Every successful change is on disk when its call returns: the whole file is
//   written to a temporary file beside it, flushed, renamed over the old one, and
//   the folder is flushed. A failed write leaves memory and file as they were.
// - A file without any write permission bit is read-only (for root too): changes
//   fail with ERROR_ACCESS_DENIED.
// - Several processes may mount one file. Each change holds an exclusive lock on
//   "<file>.lock" and first reloads the file if another process replaced it
//   (inode, size or modification time differ). Reads pick up outside changes too;
//   a file that another process left malformed is not loaded: reads keep the
//   last good contents and changes fail with ERROR_REGISTRY_CORRUPT.
#pragma once

#include <wintypes.h>

#include <filesystem>
#include <string>
#include <vector>

namespace host::registry {

// Makes `file` the device registry (process-wide). A missing file is created
// (empty, "Windows Registry Editor Version 5.00", UTF-16LE + BOM, CRLF) only when
// createIfMissing. On failure returns false, sets `error` to one line naming the
// file, the line and what was expected, and leaves the file untouched.
bool Mount(const std::filesystem::path& file, bool createIfMissing, std::string& error);
void Unmount();  // closes every open handle
bool IsMounted();

// Test hook: the n-th mutation from now (1 = the next) fails as a full disk would
// (ERROR_DISK_FULL), leaving memory and file unchanged; 0 disarms.
void FailMutation(int n);

// Test hook: the n-th mutation from now writes and flushes its temporary file and
// then fails before the rename (ERROR_WRITE_FAULT), as an I/O error there would;
// the temporary file is removed. 0 disarms.
void FailBeforeRename(int n);

// Test hook: how many key handles RegOpenKeyExW and RegCreateKeyExW have given
// out that RegCloseKey has not closed yet, over the whole process. An Unmount
// drops handles without a RegCloseKey, so they stay counted: compare the count
// before and after what is tested.
size_t OpenKeyCount();

// The handles RegFlushKey succeeded on, in order, for tests to see which roots
// a program flushed.
std::vector<HKEY> FlushedKeys();
void ClearFlushedKeys();

}  // namespace host::registry
