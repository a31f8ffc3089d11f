#include "qt/application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::qt {

namespace {
thread_local int depth = 0;
int escaped = 0;

// Standard error carries what the device says (a box's text under
// --screenshot); Qt's own notes about the host would read as the device's.
// A fatal one still goes out: the process ends on it.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg && !Application::QtMessagesWanted()) return;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
}

int& Quieted(int& argc) {
  qInstallMessageHandler(QtMessage);
  return argc;
}
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(Quieted(argc), argv) {}

bool Application::QtMessagesWanted() {
  const char* wanted = std::getenv(kQtMessagesVariable);
  return wanted && *wanted && std::strcmp(wanted, "0") != 0;
}

bool Application::notify(QObject* receiver, QEvent* event) {
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } inside;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ++escaped;
    throw;
  }
}

int Application::DispatchDepth() { return depth; }

int Application::EscapedExceptions() { return escaped; }

}  // namespace host::qt
