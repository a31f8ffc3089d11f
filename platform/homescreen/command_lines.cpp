// Command lines and shortcut files as the device shell reads them.
#include "homescreen/home_internal.h"

#include "base/utf.h"
#include "image/host_files.h"
#include "image/host_image.h"

namespace host::homescreen::internal {

namespace fs = std::filesystem;

std::u16string Title(const std::u16string& path) {
  std::u16string name = path.substr(path.find_last_of(u"\\/") == std::u16string::npos ? 0 : path.find_last_of(u"\\/") + 1);
  if (size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

std::u16string Unquoted(std::u16string s) {
  while (!s.empty() && s.front() == u' ') s.erase(0, 1);
  while (!s.empty() && s.back() == u' ') s.pop_back();
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.substr(1, s.size() - 2);
  return s;
}

void SplitCommandLine(const std::u16string& line, std::u16string& program, std::u16string& arguments) {
  std::u16string s = line;
  while (!s.empty() && s.front() == u' ') s.erase(0, 1);
  size_t end;
  if (!s.empty() && s.front() == u'"') {
    end = s.find(u'"', 1);
    program = s.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
    end = end == std::u16string::npos ? s.size() : end + 1;
  } else {
    end = s.find(u' ');
    program = s.substr(0, end);
    if (end == std::u16string::npos) end = s.size();
  }
  arguments = s.substr(end);
  while (!arguments.empty() && arguments.front() == u' ') arguments.erase(0, 1);
}

std::u16string WithFolder(const std::u16string& program) {
  if (program.empty() || program.front() == u'\\' || program.front() == u'/') return program;
  return u"\\Windows\\" + program;
}

fs::path Existing(const std::u16string& devicePath) {
  fs::path out;
  if (image::ToHostPath(devicePath, true, out) != 0) return {};
  return out;
}

// Larger than any shortcut: "N#" and a command line of MAX_PATH characters.
constexpr size_t kMaxShortcutBytes = 64 * 1024;

ShortcutRead ReadShortcut(const fs::path& file, std::u16string& commandLine) {
  std::string bytes;
  if (image::ReadRegularFile(file, bytes, kMaxShortcutBytes) != 0) return ShortcutRead::Unreadable;
  const size_t hash = bytes.find('#');
  if (hash == std::string::npos || hash == 0) return ShortcutRead::NotAShortcut;
  for (size_t i = 0; i < hash; ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return ShortcutRead::NotAShortcut;
  std::string line = bytes.substr(hash + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == '\0')) line.pop_back();
  commandLine = ToUtf16(line);
  return ShortcutRead::Read;
}

}  // namespace host::homescreen::internal
