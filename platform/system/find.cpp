// FindFirstFileW / FindNextFileW / FindClose over the mounted image.
#include <windows.h>

#include "base/chartype.h"
#include "base/utf.h"
#include "image/host_image.h"
#include "system/host_find.h"
#include "system/system_internal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace host::system {

namespace fs = std::filesystem;

// "*.*" means every name on the platform, the dotless ones too.
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*") return true;
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || host::ToUpper(pattern[p]) == host::ToUpper(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

namespace {

struct Search : Object {
  std::vector<WIN32_FIND_DATAW> found;
  size_t next = 0;
};

bool ValidPattern(std::u16string_view pattern) {
  for (char16_t c : pattern) {
    if (c < 0x20) return false;
    switch (c) {
      case u'<': case u'>': case u':': case u'"': case u'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

// 100-nanosecond intervals since 1601-01-01, the platform's file time.
FILETIME ToFileTime(const struct timespec& t) {
  constexpr uint64_t kEpochDelta = 11644473600ULL;  // seconds from 1601 to 1970
  const uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + kEpochDelta) * 10000000ULL +
                         static_cast<uint64_t>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

HANDLE NoSearch(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// What a search reports of the entries of `onHost`, the device folder `folder`
// (with its last backslash), whose names match `pattern`: sorted by name, and
// without the entries that lead outside the image, which are not the device's.
std::vector<WIN32_FIND_DATAW> Matching(const fs::path& onHost, std::u16string_view folder, std::u16string_view pattern) {
  std::vector<std::pair<std::u16string, fs::path>> entries;
  std::error_code ec;
  for (fs::directory_iterator it(onHost, ec), end; !ec && it != end; it.increment(ec)) {
    std::u16string name = host::ToUtf16(it->path().filename().string());
    if (name.size() >= MAX_PATH || !MatchesWildcard(pattern, name)) continue;
    fs::path resolved;
    if (host::image::ToHostPath(std::u16string(folder) + name, true, resolved)) continue;
    entries.emplace_back(std::move(name), it->path());
  }
  std::sort(entries.begin(), entries.end());
  std::vector<WIN32_FIND_DATAW> found;
  for (const auto& [name, entry] : entries) {
    WIN32_FIND_DATAW data;
    if (!Describe(entry, data)) continue;
    std::copy(name.begin(), name.end(), data.cFileName);
    found.push_back(data);
  }
  return found;
}

}  // namespace

// Attributes and times of one host entry, as the device reports them.
bool Describe(const fs::path& host, WIN32_FIND_DATAW& data) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  std::memset(&data, 0, sizeof(data));
  if (S_ISDIR(st.st_mode)) {
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  // Read-only by mode, so that it holds for root too.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  data.ftCreationTime = ToFileTime(st.st_ctim);
  data.ftLastAccessTime = ToFileTime(st.st_atim);
  data.ftLastWriteTime = ToFileTime(st.st_mtim);
  data.dwOID = static_cast<DWORD>(st.st_ino);
  return true;
}

}  // namespace host::system

using namespace host::system;

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !findData) return NoSearch(ERROR_INVALID_PARAMETER);
  const std::u16string_view path(fileName);
  if (path.empty()) return NoSearch(ERROR_PATH_NOT_FOUND);
  const size_t slash = path.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos) return NoSearch(ERROR_INVALID_NAME);
  const std::u16string_view pattern = path.substr(slash + 1);
  // A path ending in a backslash names no entry.
  if (pattern.empty()) return NoSearch(ERROR_FILE_NOT_FOUND);
  if (!ValidPattern(pattern) || pattern.size() > 255) return NoSearch(ERROR_INVALID_NAME);
  // Wildcards count in the last element only; the folder is one real path.
  const std::u16string_view folder = path.substr(0, slash + 1);
  fs::path onHost;
  if (DWORD error = host::image::ToHostPath(folder, true, onHost))
    return NoSearch(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
  auto search = std::make_shared<Search>();
  search->found = Matching(onHost, folder, pattern);
  if (search->found.empty()) return NoSearch(ERROR_FILE_NOT_FOUND);
  *findData = search->found[0];
  search->next = 1;
  return AddHandle(search);
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
  auto search = std::dynamic_pointer_cast<Search>(FindHandle(findFile));
  if (!search) return Fail(ERROR_INVALID_HANDLE);
  if (!findData) return Fail(ERROR_INVALID_PARAMETER);
  if (search->next >= search->found.size()) return Fail(ERROR_NO_MORE_FILES);
  *findData = search->found[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE findFile) {
  if (!std::dynamic_pointer_cast<Search>(FindHandle(findFile))) return Fail(ERROR_INVALID_HANDLE);
  RemoveHandle(findFile);
  return TRUE;
}
