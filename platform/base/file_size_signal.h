// Writing past the file-size limit (ulimit -f) raises SIGXFSZ, whose default
// ends the process. Held in this thread for the object's life, so that the
// write fails with EFBIG instead; a signal the write left pending is taken
// before unblocking.
#pragma once

#include <signal.h>

namespace host {

class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld();
  ~FileSizeSignalHeld();
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace host
