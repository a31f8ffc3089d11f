#include "app/quendar_app.h"

#include "app/quendar_dlg.h"

BEGIN_MESSAGE_MAP(CQuendarApp, CWinApp)
END_MESSAGE_MAP()

// No name of its own: the class library takes the executable's base name, which
// message boxes then show as their caption.
CQuendarApp::CQuendarApp() : CWinApp(nullptr) {}

CQuendarApp::~CQuendarApp() = default;

CQuendarApp theApp;

BOOL CQuendarApp::InitInstance() {
  CQuendarDlg dialog;
  m_pMainWnd = &dialog;
  // OK and Cancel end the program alike.
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // FALSE: the program ends here instead of starting a message loop.
  return FALSE;
}
