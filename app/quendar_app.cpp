#include "app/quendar_app.h"

#include "app/quendar_dlg.h"
#include "cli/cli.h"
#include "cli/console.h"

BEGIN_MESSAGE_MAP(CQuendarApp, CWinApp)
END_MESSAGE_MAP()

// No name of its own: the class library takes the executable's base name, which
// message boxes then show as their caption.
CQuendarApp::CQuendarApp() : CWinApp(nullptr) {}

CQuendarApp::~CQuendarApp() = default;

CQuendarApp theApp;

BOOL CQuendarApp::InitInstance() {
  if (m_lpCmdLine != nullptr && m_lpCmdLine[0] != 0) {
    // No dialog: the command's status ends the message loop at once and
    // becomes the exit code.
    commandLine = true;
    PostQuitMessage(cli::RunCommandLine(m_lpCmdLine));
    return TRUE;
  }
  CQuendarDlg dialog;
  m_pMainWnd = &dialog;
  // OK and Cancel end the program alike.
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // FALSE: the program ends here instead of starting a message loop.
  return FALSE;
}

int CQuendarApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT help) {
  // Without a screen the program's messages become lines on the console.
  if (commandLine) return cli::MessageLine(prompt, type);
  return CWinApp::DoMessageBox(prompt, type, help);
}
