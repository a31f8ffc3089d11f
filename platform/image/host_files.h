// Making and opening host files inside an image without following links.
//
// Every file the platform creates goes through here: a temporary file is new
// and exclusive under a random name; a file of a fixed name is opened only when
// it is a regular file, never through a link at its last element, and never
// waiting on a FIFO or a device. A caller resolves device paths first
// (ToHostPath), which keeps every folder on the way inside the image.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "base/file_size_signal.h"
#include "base/new_files.h"

namespace host::image {

// New files under random names, their form and the sweep of stale ones
// (base/new_files.h), for the image's writers as for every other.
using host::CreateNewFile;
using host::IsNewFileName;
using host::NewFilePrefixFor;
using host::RemoveStaleNewFiles;
using host::SeedNewFileNames;

// Opens `file` with the access of `flags` (O_RDONLY, O_WRONLY or O_RDWR) and
// any of O_CREAT, O_EXCL and O_TRUNC, never following a link at its last
// element. Something other than a regular file is refused before anything is
// truncated: ELOOP for a link, EACCES for a folder, a FIFO or a device. A file
// it makes is made exclusively; `created` tells whether it did. Returns the
// descriptor (close-on-exec, blocking) or -1 with errno.
int OpenRegularFile(const std::filesystem::path& file, int flags, mode_t mode = 0666, bool* created = nullptr);

// The whole of the regular file at a host path from ToHostPath; a link at its
// last element is followed only to its end inside files/ (FollowInsideLink).
// Returns 0, or an errno with `bytes` untouched: ENOENT for a dangling link or
// one leading out, ELOOP or EACCES for a folder, a FIFO or a device (refused at
// once, never waited on), EFBIG when it is larger than `limit`.
int ReadRegularFile(const std::filesystem::path& file, std::string& bytes,
                    size_t limit = std::numeric_limits<size_t>::max());

using host::FileSizeSignalHeld;

// Puts `bytes` at `file` in one step: written to a new file beside it
// (NewFilePrefixFor), flushed and renamed over it, keeping an existing file's
// mode. A failure (disk full, the file-size limit, a read-only folder) leaves
// whatever stood there as it was and no temporary behind; what an earlier
// write of `file` ended midway left beside it goes first. Returns 0 or errno.
int ReplaceFile(const std::filesystem::path& file, std::string_view bytes);

// Where a host path from ToHostPath leads when its last element is a link
// (which ToHostPath let through only when it stays inside files/): the end of
// the link, checked again against the image. Any other path comes back as it
// is. False for a dangling link or one that now leads out.
bool FollowInsideLink(const std::filesystem::path& host, std::filesystem::path& end);

// Creates every missing folder of `relative` below `base` (which must exist),
// one element at a time; an element that exists must be a real folder, not a
// link. Returns 0 or errno (ENOTDIR when an element is a file or a link).
int MakeFolders(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace host::image
