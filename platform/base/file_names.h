// What a file's name says about it, as the device's shell and its installer
// read names: without regard to case, as device file names compare.
#pragma once

#include <string_view>

namespace host {

// Whether `name` ends in `extension` (".cab"), in any case.
bool HasExtension(std::u16string_view name, std::u16string_view extension);

}  // namespace host
