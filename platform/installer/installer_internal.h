// Inside the installer: the provider's key paths, translations and datatypes.
#pragma once

#include <string>
#include <vector>

#include "installer/host_installer.h"

namespace host::installer {

// Parses a characteristic's type. With `withRoot` it starts with the root
// (HKLM, HKCU or HKCR); otherwise it continues `key`. A single backslash
// separates names, a doubled one is a backslash inside a name. Held to the
// registry's limits: a name of at most 255 characters and no line break,
// at most 512 keys deep.
bool ParseKeyPath(std::u16string_view type, bool withRoot, HKEY& root, std::vector<std::u16string>& key,
                  std::string& error);

// A value's name as the registry takes it: at most 16383 characters. A line
// break is fine, as the registry file escapes it.
bool CheckValueName(std::u16string_view name, std::string& error);

// The "filesystem" translation (doubled backslashes made single) and, for
// "install", the device's folder strings (%CE1% ...) too.
std::u16string Translate(std::u16string_view value, bool install);

// The registry type and bytes of a parm from its datatype and value. False
// with what is wrong: an unknown datatype, a value outside its range.
bool EncodeValue(Setting& setting, std::string& error);

}  // namespace host::installer

namespace host::installer {

// A library's message as one line: control characters (a line break, or
// the bytes of a name it quotes) become blanks.
std::string OneLine(std::string text);

// The document held in a cabinet. False with one line when the bytes are no
// cabinet, or one a package may not be.
bool ReadCabinet(const std::vector<uint8_t>& bytes, std::string& document, std::string& error);

}  // namespace host::installer
