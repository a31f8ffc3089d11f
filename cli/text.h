// Words from the command line as text. A label, a target or a catalogue name
// is text, and must be UTF-8. A host path is bytes, used as given; in a line
// it is shown as text, each byte that is not UTF-8 as a lone surrogate
// U+DC80 to U+DCFF, which every line and JSON string writes as \udcXX.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// False, with `out` unspecified, when `bytes` is not UTF-8 (an overlong form,
// a surrogate, beyond U+10FFFF, or a broken sequence).
bool DecodeUtf8(std::string_view bytes, std::u16string& out);

// The host path `bytes` as text for a line.
std::u16string PathText(std::string_view bytes);

}  // namespace cli
