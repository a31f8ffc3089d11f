// Waiting for a child process to do what it can: either it ends, or it comes
// to wait for a file lock another process holds. The lock tables say so
// (/proc/locks lists each waiter with "->"), so a test can let a child act at
// an exact point and go on whichever it did, without guessing how long either
// takes.
#pragma once

#include <sys/types.h>

namespace test_support {

enum class ChildState { kEnded, kWaitingForALock };

// Returns once `child` has ended (it is reaped; `status` gets its wait status)
// or is blocked on a lock.
ChildState WaitUntilEndedOrBlocked(pid_t child, int* status = nullptr);

}  // namespace test_support
