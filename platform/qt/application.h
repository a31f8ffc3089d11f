// The QApplication of the device screen. Qt's own messages stay off
// standard error unless the environment asks for them. It knows when one of Qt's event
// handlers is running, so that the front end can keep the program's own code,
// and a device restart's unwind, out of Qt's event dispatch (Qt does not
// support exceptions through its event loop).
#pragma once

#include <QApplication>

namespace host::qt {

class Application : public QApplication {
 public:
  // Set to anything but "0", Qt's messages go to standard error.
  static constexpr const char* kQtMessagesVariable = "QUENDAR_QT_MESSAGES";

  Application(int& argc, char** argv);
  static bool QtMessagesWanted();

  bool notify(QObject* receiver, QEvent* event) override;

  // Qt event handlers on this thread's stack now; 0 when none is.
  static int DispatchDepth();
  // Exceptions that left a Qt event handler since the process began.
  static int EscapedExceptions();
};

}  // namespace host::qt
