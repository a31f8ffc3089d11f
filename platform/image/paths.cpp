// Device paths -> host paths inside the mounted image's files/ folder.
#include "image/host_image.h"

#include "base/chartype.h"
#include "base/utf.h"
#include "image/image_internal.h"

#include <system_error>

namespace host::image {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxElement = 255;

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (host::ToUpper(a[i]) != host::ToUpper(b[i])) return false;
  }
  return true;
}

// Characters a device file name may not hold (wildcards included: a path
// names one file).
bool ValidElement(std::u16string_view name) {
  if (name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20) return false;
    switch (c) {
      case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*':
        return false;
      default:
        break;
    }
  }
  return true;
}

// A link is followed only when where it leads lies inside files/.
bool LinkStaysInside(const fs::path& link, const fs::path& root) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return false;
  if (target.is_relative()) target = link.parent_path() / target;
  const fs::path resolved = fs::weakly_canonical(target, ec);
  return !ec && internal::Within(root, resolved);
}

// The entry of folder whose name matches name as the device matches: an
// exact match first, else the first that differs only in case. Empty when
// none does.
fs::path FindEntry(const fs::path& folder, std::u16string_view name) {
  std::error_code ec;
  const fs::path exact = folder / host::ToUtf8(name);
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  fs::path found;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entryName = it->path().filename();
    if (SameName(host::ToUtf16(entryName.string()), name)) {
      if (found.empty() || entryName < found.filename()) found = it->path();  // stable choice
    }
  }
  return found;
}

}  // namespace

DWORD ToHostPath(std::u16string_view devicePath, bool mustExist, fs::path& out) {
  const fs::path* root = internal::CanonicalRoot();
  if (!root) return ERROR_PATH_NOT_FOUND;
  if (devicePath.empty()) return ERROR_PATH_NOT_FOUND;
  if (devicePath[0] != u'\\' && devicePath[0] != u'/') return ERROR_INVALID_NAME;
  if (devicePath.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;

  std::vector<std::u16string_view> elements;
  for (size_t start = 1; start <= devicePath.size();) {
    size_t end = devicePath.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = devicePath.size();
    const std::u16string_view element = devicePath.substr(start, end - start);
    if (!element.empty()) {
      if (!ValidElement(element)) return ERROR_INVALID_NAME;
      if (element.size() > kMaxElement) return ERROR_FILENAME_EXCED_RANGE;
      elements.push_back(element);
    }
    start = end + 1;
  }

  fs::path current = *root;
  std::error_code ec;
  for (size_t i = 0; i < elements.size(); ++i) {
    const bool last = i + 1 == elements.size();
    fs::path entry = FindEntry(current, elements[i]);
    if (entry.empty()) {
      if (!last) return ERROR_PATH_NOT_FOUND;
      if (mustExist) return ERROR_FILE_NOT_FOUND;
      current /= host::ToUtf8(elements[i]);  // a new name, kept as given
      break;
    }
    if (fs::is_symlink(fs::symlink_status(entry, ec)) && !LinkStaysInside(entry, *root)) return ERROR_ACCESS_DENIED;
    if (!last && !fs::is_directory(entry, ec)) return ERROR_PATH_NOT_FOUND;
    if (last && mustExist && !fs::exists(entry, ec)) return ERROR_FILE_NOT_FOUND;  // a dangling link
    current = entry;
  }
  out = current;
  return 0;
}

namespace internal {

bool Within(const fs::path& root, const fs::path& p) {
  auto q = p.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++q) {
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

}  // namespace internal

}  // namespace host::image
