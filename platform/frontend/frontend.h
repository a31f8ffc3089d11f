// The front end shows the emulated device and feeds the user's input back as
// the messages real controls would send. The window model is the truth; a front
// end only mirrors it. Two implementations: the Qt device screen, and the
// scripted one that tests drive.
//
// Every call comes on the user-interface thread (the thread that owns the window
// model), except Wake(), which any thread may call.
#pragma once

#include <wintypes.h>

#include <chrono>
#include <string>

namespace host {

enum class WindowChange { Created, Destroyed, Text, Geometry, Style, ZOrder, Focus, Items, Selection, Icon };

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // A modal message box over `owner`. Returns the id of the button chosen
  // (IDOK, IDCANCEL, IDYES, IDNO); closing it without a choice gives IDCANCEL
  // for OK/Cancel boxes and IDNO for Yes/No boxes.
  virtual int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) = 0;

  // Called by a modal loop that has nothing to dispatch. Returns after input was
  // fed into the window model, after Wake(), or after `timeout`, whichever comes
  // first. Returns false when no more input will ever come (a finished script, a
  // closed device window): the modal loop then ends its dialog as cancelled.
  virtual bool WaitForInput(std::chrono::milliseconds timeout) = 0;

  // Interrupts WaitForInput from any thread: a message was posted.
  virtual void Wake() = 0;

  // A popup menu at (x, y), screen pixels, for `owner` (TrackPopupMenu).
  // Returns the command id the user picked, or 0 when the menu was dismissed.
  virtual UINT PickMenuItem(HMENU menu, UINT flags, int x, int y, HWND owner) { return 0; }

  // Observers of the window model, the shell's bubble and the cursor.
  virtual void WindowChanged(HWND window, WindowChange change) {}
  virtual void BubblesChanged() {}
  virtual void WaitCursorChanged(bool waiting) {}
  virtual void DeviceRestarted() {}
  // The device starts: its boot screen shows until the home screen is up.
  virtual void DeviceBooting() {}
  virtual void HomeScreenShown() {}
  virtual void Beeped(UINT type) {}  // MessageBeep
  virtual void ScreenChanged() {}     // size, density or orientation

  // The host's clipboard, which the edits' copy, cut and paste use: its text,
  // empty when it holds none. A front end without one keeps nothing.
  virtual std::u16string ClipboardText() { return {}; }
  virtual void SetClipboardText(const std::u16string& text) {}

  // The width in pixels of `text` in the controls' font as the front end
  // draws it, so that a tap lands on the character under it; -1 when the
  // front end draws no text (the window system then counts every character
  // as one average character wide).
  virtual int TextWidth(const std::u16string& text) { return -1; }
};

// The front end in use; the window system, the shell and the class library
// report through it. Not owned.
FrontEnd* CurrentFrontEnd();
void SetFrontEnd(FrontEnd* frontEnd);

}  // namespace host
