// The device's installer for provisioning packages: a wap-provisioningdoc
// whose Registry characteristic sets and removes registry values and keys,
// given as the document itself or as a cabinet (.cab, .cpf) that holds only
// _setup.xml, stored or compressed. Everything in a package is read and
// checked before anything is applied, and then it is applied as one change
// of the registry: every setting or none, as the device's Configuration
// Manager rolls a failed document back.
//
// The reader fetches nothing: a document with a DOCTYPE is refused before
// anything it declares is read, and no DTD is loaded.
#pragma once

#include <wintypes.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "registry/host_registry.h"

namespace host::installer {

// Limits a package is held to: the document as it comes out of the cabinet,
// refused from the size a cabinet declares, before it is unpacked.
inline constexpr size_t kMaxDocumentBytes = 1u << 20;

// One thing a package does.
struct Setting {
  enum Kind { kSet, kRemoveValue, kRemoveKey };
  Kind kind = kSet;
  HKEY root = nullptr;                // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or HKEY_CLASSES_ROOT
  std::vector<std::u16string> key;    // the names below the root
  std::u16string name;                // the value's; empty: the key's default value
  // kSet: the provider's datatype and the value as the document writes it,
  // and what the registry is given for it.
  std::string datatype;
  std::u16string value;
  DWORD type = 0;
  std::vector<uint8_t> data;
};

// The key as the document names it: "HKCU\Software\...", a backslash inside a
// name doubled.
std::u16string KeyText(const Setting& setting);

// A package by its file's name, in any case: a cabinet (.cab, .cpf), or
// the document itself (.xml).
bool IsCabinetName(std::u16string_view name);
bool IsPackageName(std::u16string_view name);

// Reads a package: a cabinet when the bytes are one (or when `fileName` ends in
// .cab or .cpf), else a document. False with one line naming the first thing
// wrong; `out` is then empty.
bool ReadPackage(const std::vector<uint8_t>& bytes, std::string_view fileName, std::vector<Setting>& out,
                 std::string& error);

// Reads the package file at the host path `file`: a regular file, opened
// without following a link at its end and without waiting on it.
bool ReadPackageFile(const std::filesystem::path& file, std::vector<Setting>& out, std::string& error);

// The document's settings, in order. False with one line when the document is
// not well-formed or not one this installer can apply.
bool ReadDocument(std::string_view xml, std::vector<Setting>& out, std::string& error);

// What a recording of registry changes becomes in a document. A value the
// provider has no exact form for gets the form with the same effect on the
// one who reads it as a string: a string of zero bytes, or without its
// terminating zero, or of the expandable type, becomes a string. False with
// one line for a value no datatype can carry (a type other than a string, a
// DWORD, binary or a multi-string; a character XML cannot hold).
bool SettingsFromRecording(const std::vector<registry::RecordedChange>& changes, std::vector<Setting>& out,
                           std::string& error);

// The document (UTF-8, with its declaration) for `settings`: settings of one
// key in a row share a characteristic.
std::string WriteDocument(const std::vector<Setting>& settings);

// A cabinet holding `document` as _setup.xml, uncompressed. False with one
// line when the cabinet library fails.
bool WriteCabinet(const std::string& document, std::vector<uint8_t>& out, std::string& error);

// Applies the settings to the mounted registry as one change: a removal of
// what is missing succeeds; any other failure leaves the registry as it was.
// Returns the registry's result.
LONG Apply(const std::vector<Setting>& settings);

// "Installation of NAME was successful." or "... was unsuccessful."
std::u16string ResultText(std::u16string_view fileName, bool succeeded);

// Reads and applies the package at `file`, a host path inside the mounted
// image (ToHostPath): a link at its end is followed while it stays inside the
// image. False with one line in `error` (a bad package, or the registry's
// failure in words).
bool InstallFile(const std::filesystem::path& file, std::string& error);

}  // namespace host::installer
