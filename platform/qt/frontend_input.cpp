// The user's input for the program: recorded by Qt's event handlers, and
// delivered by the loops that wait for the user, outside Qt's event dispatch.
#include "qt/qt_frontend.h"

#include "homescreen/host_homescreen.h"
#include "qt/application.h"
#include "qt/device_screen.h"
#include "qt/device_window.h"
#include "restart/host_restart.h"
#include "windows/host_windows.h"

#include <QCoreApplication>
#include <QTimer>

#include <climits>

namespace host::qt {

void RunNestedLoop(QtFrontEnd& frontEnd, const std::function<bool()>& done) {
  auto idle = frontEnd.StartIdleTimer();
  while (!done() && !frontEnd.ending()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    // A worker's call queued for the user-interface thread runs here too.
    windows::PumpPending();
    // The device turns under a box or a menu too.
    frontEnd.DeliverDeviceInput();
  }
}

void QtFrontEnd::Post(std::function<void()> input) { pending_.push_back(std::move(input)); }

void QtFrontEnd::PostDeviceInput(std::function<void()> input) { devicePending_.push_back(std::move(input)); }

void QtFrontEnd::PressResetButton() { resetPressed_ = true; }

void QtFrontEnd::PressStart() { startPressed_ = true; }

void QtFrontEnd::DeliverDeviceInput(bool programInputFirst) {
  // The restart unwinds through whatever runs, which must not be one of Qt's
  // event handlers (a submenu's loop runs inside one): then it waits until
  // that loop is left.
  if (resetPressed_ && Application::DispatchDepth() == 0) {
    resetPressed_ = startPressed_ = false;
    devicePending_.clear();
    restart::PressResetButton();
  }
  // The Start menu opens as the program's input does, outside Qt's handlers
  // (what it starts may run a whole program), and after the input recorded
  // before it where that is delivered (the Ctrl of Ctrl+Esc).
  if (startPressed_ && Application::DispatchDepth() == 0 && !(programInputFirst && !pending_.empty())) {
    startPressed_ = false;
    homescreen::OpenStartMenu();
    window_->screen()->MarkDirty();
    window_->screen()->Sync();
  }
  if (devicePending_.empty()) return;
  while (!devicePending_.empty()) {
    std::function<void()> input = std::move(devicePending_.front());
    devicePending_.pop_front();
    input();
  }
  window_->screen()->MarkDirty();
  window_->screen()->Sync();
}

// The window system's modal loop called WaitForInput, which returned from
// Qt's event processing first: no Qt handler is on the stack. The input may
// run a whole command, nested loops included, or end in a restart's unwind.
void QtFrontEnd::DeliverOne() {
  std::function<void()> input = std::move(pending_.front());
  pending_.pop_front();
  input();
  window_->screen()->MarkDirty();
  window_->screen()->Sync();
}

void QtFrontEnd::RunIdle() {
  if (!idle_) return;
  window_->screen()->Sync();
  idle_();
}

void QtFrontEnd::SetIdleHook(std::function<void()> step) { idle_ = std::move(step); }

std::unique_ptr<QTimer> QtFrontEnd::StartIdleTimer() {
  if (!idle_) return nullptr;
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(5);
  QObject::connect(timer.get(), &QTimer::timeout, [this] { RunIdle(); });
  timer->start();
  return timer;
}

bool QtFrontEnd::WaitForInput(std::chrono::milliseconds timeout) {
  DeviceScreen* screen = window_->screen();
  if (closed() || endRequested_) return false;
  DeliverDeviceInput(true);
  screen->Sync();
  // The dialog waits for the user: it is up.
  if (screen->DialogUp() && EndHereIfFirstFrame()) return false;
  if (screen->HomeUp() && EndAt(onHomeFrame_)) return false;
  // Input recorded earlier goes first, one piece per call, so that the modal
  // loop sees whether its dialog ended before the next.
  if (!pending_.empty()) {
    DeliverOne();
    return true;
  }
  if (woken_.exchange(false)) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  {
    auto idle = StartIdleTimer();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(static_cast<int>(std::min<long long>(timeout.count(), INT_MAX)));
    while (pending_.empty() && !closed() && !endRequested_) {
      if (woken_.exchange(false)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return true;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
      DeliverDeviceInput(true);
      screen->Sync();
    }
  }  // the idle timer stops: loops the input opens run their own
  if (closed() || endRequested_) return false;
  DeliverOne();
  return true;
}

void QtFrontEnd::Wake() {
  woken_.store(true);
  // Any thread: a queued call makes the waiting loop look again.
  QMetaObject::invokeMethod(window_.get(), [] {}, Qt::QueuedConnection);
}

}  // namespace host::qt
