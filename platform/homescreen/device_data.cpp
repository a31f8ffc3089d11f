// The home-screen file: which home screens the device has and what each reads.
//
//   [Shell]
//   launcher=\path\of\a\program\that\opens\its\argument   (any number)
//   owner.key=HKEY_CURRENT_USER\...     owner.value=Name
//   items=HKEY_LOCAL_MACHINE\...        (the Today items)
//   [Home NAME]                         (in the order the device tries them)
//   look=today|touchflo|touchflo3d
//   item=NAME OF ITS TODAY ITEM         (none: runs when no other is enabled)
//   refresh=boot|broadcast
//   left.key=ROOT\key   left.label=VALUE   left.command=VALUE   left.arguments=VALUE
//   left.default.label=TEXT   left.default.command=TEXT   left.default.arguments=TEXT
//   right.* likewise
//   tab.NAME.icon=ICON   tab.NAME.opens=COMMAND LINE   (TouchFLO: the tabs, in order)
//   [Shell] also: the Today screen's rows
//   owner.icon=ICON   owner.opens=COMMAND LINE
//   item.NAME.icon=ICON   item.NAME.text=TEXT   item.NAME.opens=COMMAND LINE
//   date.item=NAME                      (the item drawn as the date band)
//   [Icons]
//   generic=ICON   explorer=ICON   programs=ICON   (any program, File Explorer, Programs)
//   program=ICON COMMAND LINE           (a program's icon; arguments, if any, first)
//
// ICON names a picture of the device's icon set.
//
// A value name "@" is the key's default value. Lines starting with ';' or '#'
// are comments.
#include "homescreen/home_internal.h"

#include "base/utf.h"

#include <winreg.h>

#include <algorithm>
#include <array>
#include <map>

namespace host::homescreen {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool SplitRoot(const std::string& path, HKEY& root, std::u16string& key) {
  static const std::map<std::string, HKEY> roots = {
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {"HKCU", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKLM", HKEY_LOCAL_MACHINE},
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}, {"HKCR", HKEY_CLASSES_ROOT}};
  const size_t slash = path.find('\\');
  auto it = roots.find(path.substr(0, slash));
  if (it == roots.end()) return false;
  root = it->second;
  key = slash == std::string::npos ? std::u16string() : ToUtf16(path.substr(slash + 1));
  return true;
}

std::u16string ValueName(const std::string& v) { return v == "@" ? std::u16string() : ToUtf16(v); }

// One softkey's field, "left.label" and the like; false for an unknown field.
bool SetKeyField(SoftkeyData& key, std::string_view field, const std::string& value, std::string& why) {
  if (field == "key") {
    HKEY root = nullptr;
    std::u16string path;
    if (!SplitRoot(value, root, path)) {
      why = "a registry key starting with HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE";
      return false;
    }
    for (Location* l : {&key.label, &key.command, &key.arguments}) {
      l->root = root;
      l->key = path;
    }
    return true;
  }
  if (field == "label") key.label.value = ValueName(value);
  else if (field == "command") key.command.value = ValueName(value);
  else if (field == "arguments") key.arguments.value = ValueName(value);
  else if (field == "default.label") key.defaultLabel = ToUtf16(value);
  else if (field == "default.command") key.defaultCommand = ToUtf16(value);
  else if (field == "default.arguments") key.defaultArguments = ToUtf16(value);
  else {
    why = "a known softkey field (key, label, command, arguments, default.label, default.command, default.arguments)";
    return false;
  }
  return true;
}

// One field of a row or tab: "icon", "text" or "opens".
bool SetLookField(ItemLook& look, std::string_view field, const std::string& value) {
  if (field == "icon") look.icon = ToUtf16(value);
  else if (field == "text") look.text = ToUtf16(value);
  else if (field == "opens") look.opens = ToUtf16(value);
  else return false;
  return true;
}

// "NAME.field" of a row or tab in `list`: a new entry for a new name, in
// the order of the file.
bool SetNamedLookField(std::vector<ItemLook>& list, std::string_view field, const std::string& value) {
  const size_t dot = field.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::u16string name = ToUtf16(std::string(field.substr(0, dot)));
  auto it = std::find_if(list.begin(), list.end(), [&](const ItemLook& l) { return l.name == name; });
  if (it != list.end()) return SetLookField(*it, field.substr(dot + 1), value);
  ItemLook look;
  look.name = name;
  if (!SetLookField(look, field.substr(dot + 1), value)) return false;
  list.push_back(std::move(look));
  return true;
}

// "ICON COMMAND LINE": the icon's name, then the program and its first
// arguments.
bool ParseProgramIcon(const std::string& value, ProgramIcon& out) {
  const size_t blank = value.find(' ');
  if (blank == 0 || blank == std::string::npos) return false;
  out.icon = ToUtf16(value.substr(0, blank));
  internal::SplitCommandLine(ToUtf16(value.substr(blank + 1)), out.program, out.arguments);
  return !out.program.empty();
}

}  // namespace

bool ParseDeviceData(std::string_view text, DeviceData& out, std::string& error) {
  DeviceData data;
  enum class Section { None, Shell, Home, Icons } section = Section::None;
  // Softkeys that name arguments; the others read none.
  std::vector<std::array<bool, 2>> hasArguments;
  int line = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = Trim(text.substr(at, end - at));
    at = end + 1;
    ++line;
    auto fail = [&](const std::string& expected) {
      error = "line " + std::to_string(line) + ": expected " + expected;
      return false;
    };
    if (raw.empty() || raw.front() == ';' || raw.front() == '#') continue;
    if (raw.front() == '[') {
      if (raw.back() != ']') return fail("a section name ending in ']'");
      std::string_view name = Trim(raw.substr(1, raw.size() - 2));
      if (name == "Shell") {
        section = Section::Shell;
      } else if (name == "Icons") {
        section = Section::Icons;
      } else if (name.substr(0, 5) == "Home " && !Trim(name.substr(5)).empty()) {
        section = Section::Home;
        data.homeScreens.push_back(HomeScreenData{});
        hasArguments.push_back({false, false});
        data.homeScreens.back().name = ToUtf16(std::string(Trim(name.substr(5))));
      } else {
        return fail("[Shell], [Icons] or [Home NAME]");
      }
      continue;
    }
    const size_t eq = raw.find('=');
    if (eq == std::string_view::npos) return fail("NAME=VALUE");
    const std::string name(Trim(raw.substr(0, eq)));
    const std::string value(Trim(raw.substr(eq + 1)));
    if (section == Section::None) return fail("a section before the first value");
    if (section == Section::Shell) {
      if (name == "launcher") {
        data.launchers.push_back(ToUtf16(value));
      } else if (name == "owner.key") {
        if (!SplitRoot(value, data.owner.root, data.owner.key)) return fail("a registry key for owner.key");
      } else if (name == "owner.value") {
        data.owner.value = ValueName(value);
      } else if (name == "items") {
        if (!SplitRoot(value, data.itemsRoot, data.itemsKey)) return fail("a registry key for items");
      } else if (name == "date.item") {
        data.dateItem = ToUtf16(value);
      } else if (name.substr(0, 6) == "owner.") {
        if (!SetLookField(data.ownerLook, std::string_view(name).substr(6), value))
          return fail("owner.icon or owner.opens");
      } else if (name.substr(0, 5) == "item.") {
        if (!SetNamedLookField(data.items, std::string_view(name).substr(5), value))
          return fail("item.NAME.icon, item.NAME.text or item.NAME.opens");
      } else {
        return fail("launcher, owner.key, owner.value, owner.*, items, item.* or date.item in [Shell]");
      }
      continue;
    }
    if (section == Section::Icons) {
      if (name == "generic") {
        data.genericIcon = ToUtf16(value);
      } else if (name == "explorer") {
        data.explorerIcon = ToUtf16(value);
      } else if (name == "programs") {
        data.programsIcon = ToUtf16(value);
      } else if (name == "program") {
        ProgramIcon icon;
        if (!ParseProgramIcon(value, icon)) return fail("program=ICON COMMAND LINE");
        data.programIcons.push_back(std::move(icon));
      } else {
        return fail("generic, explorer, programs or program in [Icons]");
      }
      continue;
    }
    HomeScreenData& home = data.homeScreens.back();
    if (name == "look") {
      if (value == "today") home.look = Look::Today;
      else if (value == "touchflo") home.look = Look::TouchFlo;
      else if (value == "touchflo3d") home.look = Look::TouchFlo3D;
      else return fail("look=today, touchflo or touchflo3d");
    } else if (name == "item") {
      home.item = ToUtf16(value);
    } else if (name == "refresh") {
      if (value != "boot" && value != "broadcast") return fail("refresh=boot or broadcast");
      home.refreshOnBroadcast = value == "broadcast";
    } else if (name.substr(0, 5) == "left." || name.substr(0, 6) == "right.") {
      const bool left = name[0] == 'l';
      if (name == (left ? "left.arguments" : "right.arguments")) hasArguments.back()[left ? 0 : 1] = true;
      std::string why;
      if (!SetKeyField(home.keys[left ? 0 : 1], std::string_view(name).substr(left ? 5 : 6), value, why))
        return fail(why);
    } else if (name.substr(0, 4) == "tab.") {
      if (!SetNamedLookField(home.tabs, std::string_view(name).substr(4), value))
        return fail("tab.NAME.icon or tab.NAME.opens");
    } else {
      return fail("look, item, refresh, left.*, right.* or tab.* in a [Home] section");
    }
  }
  if (data.homeScreens.empty()) {
    error = "no [Home NAME] section";
    return false;
  }
  for (size_t h = 0; h < data.homeScreens.size(); ++h) {
    HomeScreenData& home = data.homeScreens[h];
    for (int k = 0; k < 2; ++k) {
      if (home.keys[k].label.Empty()) {
        error = "home screen \"" + ToUtf8(home.name) + "\": each softkey needs its key (left.key, right.key)";
        return false;
      }
      if (!hasArguments[h][k]) home.keys[k].arguments = Location{};
    }
  }
  out = std::move(data);
  return true;
}

void TakeLooksLeftOut(const DeviceData& kinds, DeviceData& data) {
  if (data.ownerLook == ItemLook{}) data.ownerLook = kinds.ownerLook;
  if (data.items.empty()) {
    data.items = kinds.items;
    if (data.dateItem.empty()) data.dateItem = kinds.dateItem;
  }
  if (data.programIcons.empty() && data.genericIcon.empty() && data.explorerIcon.empty() &&
      data.programsIcon.empty()) {
    data.programIcons = kinds.programIcons;
    data.genericIcon = kinds.genericIcon;
    data.explorerIcon = kinds.explorerIcon;
    data.programsIcon = kinds.programsIcon;
  }
  for (HomeScreenData& home : data.homeScreens) {
    if (!home.tabs.empty() || home.look == Look::Today) continue;
    for (const HomeScreenData& kind : kinds.homeScreens)
      if (kind.look == home.look) {
        home.tabs = kind.tabs;
        break;
      }
  }
}

}  // namespace host::homescreen
