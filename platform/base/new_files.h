// Files made new beside another, to be renamed into its place: the one way the
// host layer names its temporary files, tells them from anything else, and
// removes what a writer that was ended midway left.
//
// A new file is made exclusively under a random name (never through a link
// planted there) and locked (flock) through the descriptor that made it: it
// is in use exactly as long as a descriptor of that open is, so a writer
// renames it into place before closing it. A file of the exact form that
// nobody holds is a dead writer's, and RemoveStaleNewFiles removes it
// whoever else is writing beside it meanwhile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// `file`'s name with `lead` before it and `trail` after it, with room for
// `reserve` bytes more; a name too long for its folder to take that much more
// is cut (at a character's start, if it is UTF-8), so that every name the
// folder takes has names beside it that fit.
std::string NameBeside(const std::filesystem::path& file, std::string_view lead, std::string_view trail,
                       size_t reserve = 0);

// The prefix of the new files written for `file`: "." and its name, then
// ".tmp-" (NameBeside, with room for the random part).
std::string NewFilePrefixFor(const std::filesystem::path& file);

// Makes `<prefix><twelve random lower-case letters or digits>` in `folder`
// with O_CREAT|O_EXCL|O_NOFOLLOW and returns its descriptor (write-only,
// close-on-exec) holding the file's lock, setting `made`; -1 with errno on
// failure. A taken name is never opened: another is drawn.
int CreateNewFile(const std::filesystem::path& folder, std::string_view prefix, std::filesystem::path& made,
                  mode_t mode = 0600);

// True when `name` has exactly the form CreateNewFile gives with `prefix`.
bool IsNewFileName(std::string_view name, std::string_view prefix);

// Removes the regular files of that form in `folder` whose lock can be had:
// no writer holds them any longer. Nothing of another name is touched, nor a
// link or a folder of that name, nor a file in use.
void RemoveStaleNewFiles(const std::filesystem::path& folder, std::string_view prefix);

// For tests: the random parts this thread draws next repeat for a seed, so
// that a test can plant something under a name CreateNewFile will try.
void SeedNewFileNames(uint64_t seed);

}  // namespace host
