// Host side of the class library: the program's entry into its application
// object, and hooks for tests.
#pragma once

#include <wintypes.h>

#include <string>

namespace host::afx {

// Runs the one application object on the calling thread, which becomes the
// user-interface thread: sets its instance and resource handles, names it
// (its own name, else its AFX_IDS_APP_TITLE string, else exeBaseName), gives
// it `commandLine` as m_lpCmdLine (as WinMain's lpCmdLine: the arguments after
// the program's name in one string, "" for none), calls InitInstance and, only when that returns TRUE, its
// message loop. Returns the exit code (the result of ExitInstance), or -1
// when the program has no application object.
int RunApplication(HINSTANCE instance, const std::u16string& exeBaseName, const std::u16string& commandLine = {});

// Test hook: the next CCommandBar::Create fails, as when the shell cannot
// give a menu bar. One failure per call.
void FailNextMenuBar();

}  // namespace host::afx
