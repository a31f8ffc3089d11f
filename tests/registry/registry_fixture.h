// A device registry on a real file in a fresh temporary folder, with helpers to
// write the file as an editor would and to read values back.
#pragma once

#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "registry/host_registry.h"
#include "windows.h"

namespace regtest {

constexpr DWORD kSentinel = 0xdeadbeef;

// UTF-8 text with "\n" line ends -> UTF-16LE bytes with a byte-order mark and CRLF,
// as the desktop editor writes them.
inline std::string EditorBytes(std::string_view text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::u16string units = host::ToUtf16(crlf);
  std::string bytes = "\xFF\xFE";
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

inline std::vector<BYTE> Bytes(std::initializer_list<int> list) {
  std::vector<BYTE> bytes;
  for (int b : list) bytes.push_back(static_cast<BYTE>(b));
  return bytes;
}

// A string as the device stores it: UTF-16LE with one terminating zero.
inline std::vector<BYTE> StringBytes(std::u16string_view text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

struct Stored {
  LONG result = kSentinel;
  DWORD type = kSentinel;
  std::vector<BYTE> bytes;
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The suite's scratch folder is in TMPDIR when set, so that the tests can
    // run on another file system.
    dir_ = test_support::Scratch("registry");
    file_ = dir_ / "registry.reg";
  }

  void TearDown() override {
    host::registry::FailMutation(0);
    host::registry::FailBeforeRename(0);
    host::registry::IdentityBySizeOnly(false);
    host::registry::Unmount();
    chmod(file_.c_str(), 0644);
    std::filesystem::remove_all(dir_);
  }

  void WriteRaw(const std::string& bytes) {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string ReadRaw() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Mounts `body` below the version 5 header, in the editor's encoding.
  void MountEditorText(std::string_view body) {
    WriteRaw(EditorBytes(std::string("Windows Registry Editor Version 5.00\n\n") + std::string(body)));
    Remount();
  }

  void Remount() {
    host::registry::Unmount();
    std::string error;
    ASSERT_TRUE(host::registry::Mount(file_, false, error)) << error;
  }

  // Everything in the folder besides the registry file and its lock file.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name != "registry.reg" && name != "registry.reg.lock") stray.push_back(name);
    }
    return stray;
  }

  // Free of the fixture's state, so forked children and tables can use them too.
 public:
  static Stored Query(HKEY root, const char16_t* key, const char16_t* name) {
    Stored stored;
    HKEY handle = nullptr;
    stored.result = RegOpenKeyExW(root, key, 0, 0, &handle);
    if (stored.result != ERROR_SUCCESS) return stored;
    DWORD size = 0;
    stored.result = RegQueryValueExW(handle, name, nullptr, &stored.type, nullptr, &size);
    if (stored.result == ERROR_SUCCESS) {
      stored.bytes.resize(size);
      stored.result = RegQueryValueExW(handle, name, nullptr, &stored.type, stored.bytes.data(), &size);
    }
    RegCloseKey(handle);
    return stored;
  }

  static LONG Set(HKEY root, const char16_t* key, const char16_t* name, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY handle = nullptr;
    LONG result = RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    if (result != ERROR_SUCCESS) return result;
    result = RegSetValueExW(handle, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(handle);
    return result;
  }


 protected:
  std::filesystem::path dir_;
  std::filesystem::path file_;
};

}  // namespace regtest
