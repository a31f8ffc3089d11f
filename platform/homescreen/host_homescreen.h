// The device's shell: its home screen (Today, TouchFLO or TouchFLO 3D, as the
// device's registry enables them), the Start menu, opening targets, and the
// boot and restart of the device around them.
//
// What each home screen reads and shows when a value is missing is device
// data (DeviceData, parsed from the image's home-screen file); this code names
// no registry path, program or text of its own beyond the shell's boxes.
// Everything runs on the user-interface thread.
#pragma once

#include <wintypes.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::homescreen {

// ---- Device data ----

enum class Look { Today, TouchFlo, TouchFlo3D };

// One registry value: root, key path, value name (empty: the key's default).
struct Location {
  HKEY root = nullptr;
  std::u16string key;
  std::u16string value;
  bool Empty() const { return !root; }
};

// What a home screen reads for one softkey and shows when a value is absent
// or empty. The arguments are optional (the Today screen has none).
struct SoftkeyData {
  Location label, command, arguments;
  std::u16string defaultLabel, defaultCommand, defaultArguments;
};

// Something a home screen shows with its icon and opens with the direction
// pad's Enter: a Today item, the owner's row, a TouchFLO tab.
struct ItemLook {
  std::u16string name;
  std::u16string icon;   // a name of the device's icon set; empty: none
  std::u16string text;   // what the Today screen says after its name; empty: nothing
  std::u16string opens;  // a command line, as a shortcut holds one; empty: nothing
  bool operator==(const ItemLook&) const = default;
};

// The icon of a program, by its command line: a command shows it when it
// runs this program with these arguments first, as whole words (none: any).
struct ProgramIcon {
  std::u16string icon;
  std::u16string program;
  std::u16string arguments;
};

struct HomeScreenData {
  std::u16string name;
  Look look = Look::Today;
  // The Today item that enables it; empty for the screen that runs when no
  // other is enabled.
  std::u16string item;
  bool refreshOnBroadcast = false;  // else it reads only at boot
  SoftkeyData keys[2];              // left, right
  std::vector<ItemLook> tabs;       // TouchFLO: the tab strip, left to right
};

struct DeviceData {
  std::vector<HomeScreenData> homeScreens;  // tried in order
  std::vector<std::u16string> launchers;    // programs that open their argument
  Location owner;                           // the owner's name, for the Today screen
  HKEY itemsRoot = nullptr;                 // where the Today items live
  std::u16string itemsKey;
  ItemLook ownerLook;                       // the owner's row (its name is read)
  std::vector<ItemLook> items;              // the Today items the screen knows
  std::u16string dateItem;                  // the Today item drawn as the date band
  std::vector<ProgramIcon> programIcons;
  std::u16string genericIcon;               // a program with none of its own
  std::u16string explorerIcon;              // File Explorer, which the shell runs itself
  std::u16string programsIcon;              // the Start menu's Programs folder
};

// Parses the home-screen file (an INI text, UTF-8). False with an error naming
// the line on anything it does not understand.
bool ParseDeviceData(std::string_view text, DeviceData& out, std::string& error);

// A file written before the device's looks were data (the Today rows' icons
// and texts, the TouchFLO tab strips, the programs' icons) leaves them out.
// Each such part that `data` lacks whole is taken from `kinds`, the home
// screens as their kinds describe them, so that an older image looks as it
// always did; a part the file gives is kept as it is.
void TakeLooksLeftOut(const DeviceData& kinds, DeviceData& data);

// The home screen the device runs on the mounted registry: the first of
// `data` whose Today item is enabled, else the last. `data` holds at least one.
const HomeScreenData& RunningHomeScreen(const DeviceData& data);

// ---- What the home screen shows ----

struct TodayItem {
  std::u16string name;
  DWORD order = 0;
  bool operator==(const TodayItem&) const = default;
};

struct Shown {
  HWND window = nullptr;  // the home screen's top-level window
  HWND menuBar = nullptr;
  std::u16string name;
  Look look = Look::Today;
  std::u16string owner;           // Today: the owner's name ("" when none)
  std::vector<TodayItem> items;   // Today: enabled items, in their order
  std::u16string labels[2];       // the softkeys as shown
  std::u16string commands[2];     // what each opens
  std::u16string arguments[2];
  // What the direction pad moves through: the Today screen's rows (the
  // owner's first), a TouchFLO screen's tabs; and the one it marks, or -1.
  std::vector<ItemLook> entries;
  int selected = -1;
  unsigned reads = 0;             // times it read the registry since boot
  bool operator==(const Shown&) const = default;
};

// The home screen running now, if any.
std::optional<Shown> Current();

// ---- The device shell ----

// The program the host placed on the device, by its device path: opening that
// path runs `run` with the command line's arguments. One program; a null run
// forgets it.
void SetProgram(const std::u16string& devicePath, std::function<void(const std::u16string& arguments)> run);
const std::u16string& ProgramPath();

// Opens a target as the device shell does: a shortcut file is resolved to its
// command line, a launcher opens its argument, the program's path starts the
// program, a provisioning package (.cab, .cpf, .xml) is installed with the
// device's installer under the wait cursor and its result shown in a box;
// any other existing file gets a notice of what was started; a missing one
// the shell's error box. Returns false for a missing target.
bool Open(const std::u16string& target, const std::u16string& arguments = {});

// The Start menu over the home screen: the program, then the shortcuts of
// "\Windows\Start Menu" and its Programs folder, where File Explorer comes
// first; the choice is opened. False when no home screen runs.
bool OpenStartMenu();

// The icon the device shows for `target` (a program, a shortcut, a command
// line): the one the device data names for the command it runs, a
// shortcut's or a launcher's followed, else the generic program icon.
std::u16string IconOf(const std::u16string& target);

// While the Start menu is open: the icon of the item at `position` of
// `menu` (the menu or its Programs folder); empty for any other menu.
std::u16string StartMenuIcon(HMENU menu, int position);

// File Explorer, from "\My Documents": the device's file dialog over and
// over, each file chosen opened as Open does, until the user cancels; a
// package installs while the explorer stays up, its box over it.
void RunFileExplorer();

// ---- Boot ----

// Boots the device on the calling thread: the front end shows the boot screen,
// the home screen starts, `atBoot` runs on the first boot (from the home
// screen's loop, so the program it starts comes on top at once) and the
// device runs until the front end has no more input. A device restart ends
// everything running, every window and bubble, and boots again, reading the
// device data anew. `data` is called at each boot.
struct BootOptions {
  std::function<DeviceData()> data;
  std::function<void()> atBoot;
  std::function<void()> homeShown;  // each time a boot's home screen is shown
};
void RunDevice(const BootOptions& options);

// Starts the home screen from `data` without a loop of its own (tests, and
// RunDevice). False when it could not create its window.
bool StartHomeScreen(const DeviceData& data);
// Ends it (its windows go without messages to the program).
void StopHomeScreen();

}  // namespace host::homescreen
