// Which icon the device shows for a program or a shortcut: the one the
// device data names for the command it runs.
#include "homescreen/home_internal.h"

#include "base/chartype.h"
#include "base/file_names.h"

#include <algorithm>

namespace host::homescreen {
namespace {

// Device paths and arguments compare as the device's names do: without
// regard to case, '/' as '\'.
char16_t Folded(char16_t c) { return c == u'/' ? u'\\' : ToUpper(c); }

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Folded(x) == Folded(y); });
}

// `first` are the first whole words of `arguments`.
bool BeginsWithWords(std::u16string_view arguments, std::u16string_view first) {
  if (first.empty()) return true;
  if (arguments.size() < first.size() || !SameName(arguments.substr(0, first.size()), first)) return false;
  return arguments.size() == first.size() || arguments[first.size()] == u' ';
}

std::u16string Named(const std::u16string& icon, const DeviceData& data) {
  return icon.empty() ? data.genericIcon : icon;
}

std::u16string IconAt(const std::u16string& target, const std::u16string& arguments, int depth) {
  const DeviceData& data = internal::ShellData();
  const std::u16string path = internal::WithFolder(internal::Unquoted(target));
  if (path.empty() || depth > internal::kMaxShortcutDepth) return data.genericIcon;
  // A shortcut shows what it runs.
  std::u16string commandLine;
  if (HasExtension(path, u".lnk") && internal::ReadShortcut(internal::Existing(path), commandLine) ==
                                     internal::ShortcutRead::Read) {
    std::u16string program, rest;
    internal::SplitCommandLine(commandLine, program, rest);
    if (!arguments.empty()) rest += (rest.empty() ? u"" : u" ") + arguments;
    return IconAt(program, rest, depth + 1);
  }
  // A launcher shows the file it opens.
  for (const std::u16string& launcher : data.launchers)
    if (SameName(path, launcher) && !arguments.empty()) return IconAt(arguments, {}, depth + 1);
  // The entry with the most of the command's first arguments.
  const ProgramIcon* best = nullptr;
  for (const ProgramIcon& icon : data.programIcons)
    if (SameName(internal::WithFolder(icon.program), path) && BeginsWithWords(arguments, icon.arguments) &&
        (!best || icon.arguments.size() > best->arguments.size()))
      best = &icon;
  return best ? Named(best->icon, data) : data.genericIcon;
}

}  // namespace

std::u16string IconOf(const std::u16string& target) { return IconAt(target, {}, 0); }

}  // namespace host::homescreen
