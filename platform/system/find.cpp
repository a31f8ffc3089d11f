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
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string_view path(fileName);
  const size_t slash = path.find_last_of(u"\\/");
  if (path.empty() || slash == std::u16string_view::npos) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string_view pattern = path.substr(slash + 1);
  if (pattern.empty()) {  // a path ending in a backslash names no entry
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!ValidPattern(pattern) || pattern.size() > 255) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  // Wildcards count in the last element only; the folder is one real path.
  fs::path folder;
  if (DWORD error = host::image::ToHostPath(path.substr(0, slash + 1), true, folder)) {
    SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<Search>();
  std::vector<std::pair<std::u16string, fs::path>> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::u16string name = host::ToUtf16(it->path().filename().string());
    if (name.size() >= MAX_PATH || !MatchesWildcard(pattern, name)) continue;
    // An entry that leads outside the image is not part of the device.
    fs::path resolved;
    if (host::image::ToHostPath(std::u16string(path.substr(0, slash + 1)) + name, true, resolved)) continue;
    entries.emplace_back(std::move(name), it->path());
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, host] : entries) {
    WIN32_FIND_DATAW data;
    if (!Describe(host, data)) continue;
    std::copy(name.begin(), name.end(), data.cFileName);
    search->found.push_back(data);
  }
  if (search->found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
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
