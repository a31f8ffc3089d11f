// Host side of the shell: what front ends show of the bubble and the menu
// bar, the input they feed back, and what tests read.
#pragma once

#include <wintypes.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::shell {

// ---- Notification bubbles ----

struct BubbleSoftkey {
  std::u16string title;
  WPARAM command = 0;
  DWORD flags = 0;  // NOTIF_SOFTKEY_FLAGS_*
};

struct Bubble {
  CLSID clsid{};
  DWORD id = 0;
  DWORD priority = 0;  // SHNP_*
  DWORD flags = 0;     // SHNF_*
  std::u16string title;
  std::u16string html;
  HWND sink = nullptr;
  LPARAM lParam = 0;
  HICON icon = nullptr;
  uint64_t addedAt = 0;  // device clock, milliseconds
  // Device clock time at which it goes by itself; none for (DWORD)-1.
  std::optional<uint64_t> expiresAt;
  std::vector<BubbleSoftkey> softkeys;  // those with a title, in order
};

// The bubbles showing now, oldest first. Those whose duration has run out
// are taken down first.
std::vector<Bubble> Bubbles();

enum class BubbleEvent { Added, Replaced, Removed, Expired, Dismissed, Updated };

struct BubbleRecord {
  BubbleEvent event;
  CLSID clsid;
  DWORD id;
  uint64_t at;  // device clock, milliseconds
  std::u16string html;
};

// Every change since the last ClearBubbles, in order.
std::vector<BubbleRecord> BubbleHistory();

// The user pressed softkey `index` of bubble (clsid, id). A dismissing key
// takes the bubble down; then WM_COMMAND with the key's command goes to the
// sink, if that is still a window. False when there is no such bubble or key.
bool PressBubbleSoftkey(const CLSID& clsid, DWORD id, int index);

// Takes down the bubbles whose duration ran out by now; the device clock has
// no callbacks, so front ends call this when they redraw and the shell calls
// it on each of its own entries.
void ExpireBubbles();

// Drops every bubble and the history (between tests).
void ClearBubbles();

// ---- Menu bars ----

struct MenuBarItem {
  std::u16string text;
  UINT id = 0;  // command; 0 for separators and popups
  bool separator = false;
  bool grayed = false;
  std::vector<MenuBarItem> children;  // a popup's items
};

struct MenuBarSoftkey {
  std::u16string label;
  // An "&" in the label marks a mnemonic, as in the program's resources;
  // false for a bar built in code, whose labels are shown as they stand.
  bool mnemonics = true;
  UINT command = 0;
  bool enabled = true;
  bool hasPopup = false;
  std::vector<MenuBarItem> popup;  // the items the key opens
};

struct MenuBar {
  HWND window = nullptr;  // the bar
  HWND owner = nullptr;   // the window its commands go to
  std::vector<MenuBarSoftkey> softkeys;  // left first
};

// The bar of `owner` (the last one created for it); empty when it has none.
std::optional<MenuBar> MenuBarOf(HWND owner);
std::optional<MenuBar> MenuBarByWindow(HWND bar);

// The user pressed softkey `index` of bar `bar`. A plain key sends its
// command to the owner as WM_COMMAND; a key with a popup opens the popup
// (TrackPopupMenu: the front end picks, the choice goes to the owner).
// False for an unknown bar, a missing or disabled key.
bool PressSoftkey(HWND bar, int index);

// The softkey whose popup menu is open now (the bar's window and the key's
// index), so that a front end can show it held down; none otherwise.
struct OpenSoftkey {
  HWND bar = nullptr;
  int index = -1;
};
std::optional<OpenSoftkey> SoftkeyMenuOpen();

// A bar of plain keys (label and command of each, left first) built in code,
// as the device's own shell windows build theirs; their labels (and those
// SetSoftkeyLabel gives) are shown as they stand, an "&" too. Placed like any menu bar;
// a key sends WM_COMMAND with its command to `owner`. The bar window, or null
// for a bad owner.
HWND CreateMenuBar(HWND owner, const std::vector<MenuBarSoftkey>& keys);
// Gives key `index` of `bar` a new label; false for an unknown bar or key.
bool SetSoftkeyLabel(HWND bar, int index, const std::u16string& label);

}  // namespace host::shell
