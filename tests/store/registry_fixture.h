// A device registry on a real file in a temporary folder, set up from the text
// a user's registry editor would export, and read back through a fresh mount,
// as the device would see it after a restart.
#pragma once

#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "tests/support/app_state_support.h"
#include "registry/host_registry.h"

struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// The bytes of a string as the store writes it: UTF-16LE with one zero character.
inline std::vector<BYTE> StringBytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::Scratch("store");
    file_ = dir_ / "registry.reg";
    ResetAppState();
  }

  void TearDown() override {
    host::registry::FailMutation(0);
    host::registry::Unmount();
    std::filesystem::permissions(file_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir_);
    ResetAppState();
  }

  // Writes `body` below the editor's header, in its encoding (UTF-16 with a
  // byte-order mark, CRLF), and mounts it.
  void MountRegistry(const std::string& body) {
    {
      std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
      for (char c : body) {
        if (c == '\n') text += '\r';
        text += c;
      }
      std::ofstream out(file_, std::ios::binary);
      out << "\xFF\xFE";
      for (char16_t u : host::ToUtf16(text)) out << static_cast<char>(u & 0xFF) << static_cast<char>(u >> 8);
    }
    Remount();
  }

  void Remount() {
    host::registry::Unmount();
    std::string error;
    ASSERT_TRUE(host::registry::Mount(file_, false, error)) << error;
  }

  void MakeFileReadOnly() { chmod(file_.c_str(), 0444); }

  // The value as a fresh mount of the file shows it; nullopt when absent.
  std::optional<StoredValue> ReadBack(HKEY root, const char16_t* key, const char16_t* name) {
    Remount();
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, 0, &handle) != ERROR_SUCCESS) return std::nullopt;
    StoredValue value;
    DWORD size = 0;
    if (RegQueryValueExW(handle, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
      RegCloseKey(handle);
      return std::nullopt;
    }
    value.bytes.resize(size);
    EXPECT_EQ(RegQueryValueExW(handle, name, nullptr, &value.type, value.bytes.data(), &size), ERROR_SUCCESS);
    RegCloseKey(handle);
    return value;
  }

  bool KeyExists(HKEY root, const char16_t* key) {
    Remount();
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, 0, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
  }

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

