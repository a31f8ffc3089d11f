// A child's two output pipes, read to their ends together.
#pragma once

#include <string>

namespace cli {

// Reads `outFd` into `out` and `errFd` into `err` until both have ended,
// whichever the child fills first or ends first, and closes them.
void DrainBoth(int outFd, int errFd, std::string& out, std::string& err);

}  // namespace cli
