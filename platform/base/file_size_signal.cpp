#include "base/file_size_signal.h"

#include <pthread.h>

#include <ctime>

namespace host {

FileSizeSignalHeld::FileSizeSignalHeld() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

FileSizeSignalHeld::~FileSizeSignalHeld() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGXFSZ);
  // A signal the write raised is taken here, so unblocking does not end the
  // process with it; an outer holder takes its own.
  struct timespec now = {0, 0};
  if (!sigismember(&old_, SIGXFSZ)) {
    while (sigtimedwait(&set, nullptr, &now) == SIGXFSZ) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace host
