// Making and opening host files inside an image without following links.
//
// Every file the platform creates goes through here: a temporary file is new
// and exclusive under a random name; a file of a fixed name is opened only when
// it is a regular file, never through a link at its last element, and never
// waiting on a FIFO or a device. A caller resolves device paths first
// (ToHostPath), which keeps every folder on the way inside the image.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace host::image {

// Creates a new file `<prefix><random>` in folder with O_CREAT|O_EXCL|O_NOFOLLOW
// and returns its descriptor (write-only, close-on-exec), setting `made`; -1 with
// errno on failure. The random part is new for each call, so a planted name
// cannot be predicted, and a taken name is never opened.
int CreateNewFile(const std::filesystem::path& folder, std::string_view prefix, std::filesystem::path& made,
                  mode_t mode = 0600);

// Opens `file` with the access of `flags` (O_RDONLY, O_WRONLY or O_RDWR) and
// any of O_CREAT, O_EXCL and O_TRUNC, never following a link at its last
// element. Something other than a regular file is refused before anything is
// truncated: ELOOP for a link, EACCES for a folder, a FIFO or a device. A file
// it makes is made exclusively; `created` tells whether it did. Returns the
// descriptor (close-on-exec, blocking) or -1 with errno.
int OpenRegularFile(const std::filesystem::path& file, int flags, mode_t mode = 0666, bool* created = nullptr);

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
