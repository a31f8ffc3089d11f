// The device's wildcard match of file names, for the services that list
// files the way FindFirstFileW does (the file dialogs).
#pragma once

#include <string_view>

namespace host::system {

// '*' any run of characters (none too), '?' exactly one; without regard to
// case. "*.*" matches every name, dotted or not.
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

}  // namespace host::system
