#include "tests/support/blocked_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace test_support {
namespace {

bool WaitsForALock(pid_t child) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, mode;
    pid_t pid = 0;
    if (words >> number >> arrow >> kind >> advisory >> mode >> pid && arrow == "->" && pid == child) return true;
  }
  return false;
}

}  // namespace

ChildState WaitUntilEndedOrBlocked(pid_t child, int* status) {
  for (;;) {
    int got = 0;
    if (waitpid(child, &got, WNOHANG) == child) {
      if (status != nullptr) *status = got;
      return ChildState::kEnded;
    }
    if (WaitsForALock(child)) return ChildState::kWaitingForALock;
    usleep(1000);  // a look every millisecond: the child's own pace decides
  }
}

}  // namespace test_support
