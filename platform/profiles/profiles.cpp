#include "profiles.h"

#include "base/utf.h"

#include <initializer_list>
#include <string>

namespace {

using host::image::FileEntry;
using host::image::Profile;

// A program file: the executable header's first bytes are enough to look
// like one.
FileEntry Program(std::string path) {
  std::string bytes = "MZ\x90";
  bytes.append(61, '\0');
  bytes += "PE";
  return FileEntry{std::move(path), bytes, false};
}

// The device's shortcut format: "N#target", N the count of characters after
// '#', no line end.
FileEntry Shortcut(std::string path, const std::string& target) {
  return FileEntry{std::move(path), std::to_string(target.size()) + "#" + target, false};
}

FileEntry Folder(std::string path) { return FileEntry{std::move(path), "", true}; }

std::vector<FileEntry> CommonFiles() {
  std::vector<FileEntry> files = {
      Program("\\Windows\\calc.exe"),
      Program("\\Windows\\taskmgr.exe"),
      Program("\\Windows\\tmail.exe"),
      Program("\\Windows\\poutlook.exe"),
      Program("\\Windows\\notes.exe"),
      Program("\\Windows\\shfind.exe"),
      Program("\\Windows\\iexplore.exe"),
      Program("\\Windows\\pimg.exe"),
      Program("\\Windows\\ctlpnl.exe"),
      Program("\\Windows\\ctlpnl.cpl"),
      Program("\\Windows\\cplmain.cpl"),
      Program("\\Windows\\netcpl.cpl"),
      Program("\\Windows\\powerg.cpl"),
      Shortcut("\\Windows\\Start Menu\\Programs\\Calculator.lnk", "\"\\Windows\\calc.exe\""),
      Shortcut("\\Windows\\Start Menu\\Programs\\Notes.lnk", "\"\\Windows\\notes.exe\""),
      Shortcut("\\Windows\\Start Menu\\Programs\\Search.lnk", "\"\\Windows\\shfind.exe\""),
      Shortcut("\\Windows\\Start Menu\\Programs\\Internet Explorer.lnk", "\"\\Windows\\iexplore.exe\""),
      Shortcut("\\Windows\\Start Menu\\Programs\\Pictures & Videos.lnk", "\"\\Windows\\pimg.exe\""),
      Shortcut("\\Windows\\Start Menu\\Calendar.lnk", "\"\\Windows\\poutlook.exe\" calendar"),
      Shortcut("\\Windows\\Start Menu\\Contacts.lnk", "\"\\Windows\\poutlook.exe\" contacts"),
      Shortcut("\\Windows\\Start Menu\\Messaging.lnk", "\"\\Windows\\tmail.exe\""),
      Shortcut("\\Windows\\Start Menu\\Settings.lnk", "\"\\Windows\\ctlpnl.exe\""),
      Folder("\\Windows\\StartUp"),
      Folder("\\Windows\\Favorites"),
      Folder("\\Windows\\Fonts"),
      Folder("\\My Documents\\My Pictures"),
      Folder("\\My Documents\\Personal"),
      FileEntry{"\\My Documents\\Personal\\Welcome.txt", "Welcome to Windows Mobile.\r\n", false},
      Folder("\\Program Files"),
      Folder("\\Temp"),
  };
  return files;
}

// Keys every image has: the Today screen's own softkeys and items. The
// TouchFLO images keep them too, as the device does under its home screen.
const char kCommonRegistry[] = R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Microsoft\Today\Keys\112]
@="Calendar"
"Open"="\\Windows\\Start Menu\\Calendar.lnk"

[HKEY_CURRENT_USER\Software\Microsoft\Today\Keys\113]
@="Contacts"
"Open"="\\Windows\\Start Menu\\Contacts.lnk"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\Date]
"Enabled"=dword:00000001
"Order"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\Calendar]
"Enabled"=dword:00000001
"Order"=dword:00000004

[HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\Tasks]
"Enabled"=dword:00000001
"Order"=dword:00000005

[HKEY_LOCAL_MACHINE\Software\Microsoft\Shell\Rai]
@="Windows Mobile"

[HKEY_CURRENT_USER\ControlPanel\Owner]
"Name"="Robin Hale"
)";

// What the device shell and each home screen read, and the home screens'
// own defaults for an absent or empty value.
const char kShellData[] = R"(; The home screens of this device, tried in order: the first whose Today
; item is enabled runs; the last runs when none is.
[Shell]
launcher=\Program Files\Trovik\OpenShortcut.exe
owner.key=HKEY_CURRENT_USER\ControlPanel\Owner
owner.value=Name
items=HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items
; The Today screen's rows: the owner, then each enabled item but the date,
; with its icon, the line it shows and what Enter on it opens.
owner.icon=owner
owner.opens="\Windows\Start Menu\Settings.lnk"
date.item=Date
item.Calendar.icon=calendar
item.Calendar.text=No upcoming appointments
item.Calendar.opens="\Windows\Start Menu\Calendar.lnk"
item.Tasks.icon=tasks
item.Tasks.text=No active tasks
item.Tasks.opens="\Windows\poutlook.exe" tasks

[Icons]
; The icon of each program, by its command line and first arguments; a
; shortcut shows the one of what it runs, a program not listed the generic
; one.
generic=program
explorer=explorer
programs=folder
program=calculator "\Windows\calc.exe"
program=calendar "\Windows\poutlook.exe" calendar
program=contacts "\Windows\poutlook.exe" contacts
program=tasks "\Windows\poutlook.exe" tasks
program=mail "\Windows\tmail.exe"
program=messages "\Windows\tmail.exe" -service "SMS"
program=settings "\Windows\ctlpnl.exe"
program=notes "\Windows\notes.exe"
program=search "\Windows\shfind.exe"
program=internet "\Windows\iexplore.exe"
program=pictures "\Windows\pimg.exe"
)";

const char kTouchFlo3DData[] = R"(
[Home TouchFLO 3D]
look=touchflo3d
item=TouchFLO 3D
refresh=broadcast
left.key=HKEY_LOCAL_MACHINE\Software\HTC\Manila
left.label=HomeLSKText
left.command=HomeLSKPath
left.arguments=HomeLSKArguments
left.default.label=Phone
left.default.command=\Windows\cprog.exe
right.key=HKEY_LOCAL_MACHINE\Software\HTC\Manila
right.label=HomeRSKText
right.command=HomeRSKPath
right.arguments=HomeRSKArguments
right.default.label=Contacts
right.default.command=\Windows\Start Menu\Contacts.lnk
; The tab strip, left to right: each tab's icon and what Enter on it opens.
tab.Home.icon=home
tab.People.icon=people
tab.People.opens="\Windows\Start Menu\Contacts.lnk"
tab.Messages.icon=messages
tab.Messages.opens="\Windows\tmail.exe" -service "SMS"
tab.Mail.icon=mail
tab.Mail.opens="\Windows\Start Menu\Messaging.lnk"
tab.Internet.icon=internet
tab.Internet.opens="\Windows\Start Menu\Programs\Internet Explorer.lnk"
tab.Calendar.icon=calendar
tab.Calendar.opens="\Windows\Start Menu\Calendar.lnk"
tab.Pictures.icon=pictures
tab.Pictures.opens="\Windows\Start Menu\Programs\Pictures & Videos.lnk"
tab.Music.icon=music
tab.Weather.icon=weather
tab.Settings.icon=settings
tab.Settings.opens="\Windows\Start Menu\Settings.lnk"
)";

const char kTouchFloData[] = R"(
[Home TouchFLO]
look=touchflo
item=TouchFLO
refresh=broadcast
left.key=HKEY_LOCAL_MACHINE\Software\HTC\Manila2D\Home
left.label=SK1
left.command=SK1Cmd
left.arguments=SK1CmdParam
left.default.label=Messaging
left.default.command=\Program Files\Trovik\OpenShortcut.exe
left.default.arguments=\Windows\Start Menu\Messaging.lnk
right.key=HKEY_LOCAL_MACHINE\Software\HTC\Manila2D\Home
right.label=SK2
right.command=SK2Cmd
right.arguments=SK2CmdParam
right.default.label=Contacts
right.default.command=\Program Files\Trovik\OpenShortcut.exe
right.default.arguments=\Windows\Start Menu\Contacts.lnk
; The tab strip, left to right: each tab's icon and what Enter on it opens.
tab.Home.icon=home
tab.Weather.icon=weather
tab.Launcher.icon=launcher
tab.Settings.icon=settings
tab.Settings.opens="\Windows\Start Menu\Settings.lnk"
)";

const char kTodayData[] = R"(
[Home Today]
look=today
refresh=boot
left.key=HKEY_CURRENT_USER\Software\Microsoft\Today\Keys\112
left.label=@
left.command=Open
left.default.label=Calendar
left.default.command=\Windows\Start Menu\Calendar.lnk
right.key=HKEY_CURRENT_USER\Software\Microsoft\Today\Keys\113
right.label=@
right.command=Open
right.default.label=Contacts
right.default.command=\Windows\Start Menu\Contacts.lnk
)";

// The shell's part of the file: its data, and the program's own icon where
// the image holds the program.
std::string ShellData() {
  return std::string(kShellData) + "program=quendar \"" + host::ToUtf8(kProgramDevicePath) + "\"\n";
}

FileEntry HomeScreens(const std::string& homeScreens) {
  return FileEntry{host::ToUtf8(kHomeScreenFile), ShellData() + homeScreens, false};
}

// What a TouchFLO image adds to the common keys: its softkeys and its Today
// item.
const char kTouchFloRegistry[] = R"(
[HKEY_LOCAL_MACHINE\Software\HTC\Manila2D]
"Version"="1.0"

[HKEY_LOCAL_MACHINE\Software\HTC\Manila2D\Home]
"SK1"="Messaging"
"SK1Cmd"="\\Program Files\\Trovik\\OpenShortcut.exe"
"SK1CmdParam"="\\Windows\\Start Menu\\Messaging.lnk"
"SK2"="Contacts"
"SK2Cmd"="\\Program Files\\Trovik\\OpenShortcut.exe"
"SK2CmdParam"="\\Windows\\Start Menu\\Contacts.lnk"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\TouchFLO]
"Enabled"=dword:00000001
"Order"=dword:00000001
"DLL"="\\Windows\\Manila2D.dll"
)";

const char kTouchFlo3DRegistry[] = R"(
[HKEY_LOCAL_MACHINE\Software\HTC\Manila]
"Version"="2.5"
"HomeLSKText"="Phone"
"HomeLSKPath"="\\Windows\\cprog.exe"
"HomeLSKArguments"=""
"HomeRSKText"="Contacts"
"HomeRSKPath"="\\Windows\\Start Menu\\Contacts.lnk"
"HomeRSKArguments"=""

[HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\TouchFLO 3D]
"Enabled"=dword:00000001
"Order"=dword:00000001
"DLL"="\\Windows\\Manila.dll"
)";

// An image of one home screen: the common keys and files, that home screen's
// own keys and programs, the home screens it has (its own first), and the
// program, which every image holds for the host to run from there.
Profile MakeProfile(const char* name, const char* registry, std::initializer_list<const char*> programs,
                    const std::string& homeScreens) {
  Profile p;
  p.name = name;
  p.registry = std::string(kCommonRegistry) + registry;
  p.files = CommonFiles();
  for (const char* program : programs) p.files.push_back(Program(program));
  p.files.push_back(HomeScreens(homeScreens));
  p.files.push_back(ProgramFileEntry());
  return p;
}

// Every profile, the default first.
const std::vector<Profile>& Profiles() {
  static const auto* profiles = new std::vector<Profile>{
      MakeProfile("today", "", {}, kTodayData),
      MakeProfile("touchflo", kTouchFloRegistry, {"\\Windows\\Manila2D.dll", "\\Program Files\\Trovik\\OpenShortcut.exe"},
                  std::string(kTouchFloData) + kTodayData),
      MakeProfile("touchflo3d", kTouchFlo3DRegistry,
                  {"\\Windows\\cprog.exe", "\\Windows\\Manila.dll", "\\Windows\\manila.exe"},
                  std::string(kTouchFlo3DData) + kTodayData),
  };
  return *profiles;
}

}  // namespace

const host::image::Profile* FindProfile(std::string_view name) {
  for (const Profile& profile : Profiles())
    if (profile.name == name) return &profile;
  return nullptr;
}

host::image::FileEntry ProgramFileEntry() { return Program(host::ToUtf8(kProgramDevicePath)); }

std::string LegacyHomeScreenFile() {
  return ShellData() + kTouchFlo3DData + kTouchFloData + kTodayData;
}

std::vector<std::string_view> ProfileNames() {
  std::vector<std::string_view> names;
  for (const Profile& profile : Profiles()) names.push_back(profile.name);
  return names;
}
