// The whole program on an emulated device, driven as a user would through the
// scripted front end: steps queued with Then() run while the dialog waits for
// input; when they are done, the dialog ends as cancelled.
#pragma once

#include <fstream>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "afx/host_afx.h"
#include "filedialog/scripted_file_dialogs.h"
#include "frontend/scripted_frontend.h"
#include "resources/host_resources.h"
#include "resources/module_resources.h"
#include "restart/host_restart.h"
#include "shell/host_shell.h"
#include "system/host_clock.h"
#include "tests/support/device_fixture.h"
#include "windows/host_windows.h"

inline HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)); }

class ProgramFixture : public DeviceFixture {
 protected:
  void SetUp() override {
    host::windows::Reset();
    host::clock::UseManualClock();
    host::shell::ClearBubbles();
    static const bool registered = [] {
      std::string error;
      const bool ok =
          host::resources::RegisterModule(ProgramInstance(), {g_moduleResources, g_moduleResourcesSize}, error);
      EXPECT_TRUE(ok) << error;
      return ok;
    }();
    ASSERT_TRUE(registered);
  }

  void TearDown() override {
    SettleWorkers();
    host::restart::SetRestartFails(false);
    host::shell::ClearBubbles();
    host::windows::Reset();
    DeviceFixture::TearDown();
  }

  // Runs the program to its end; true when it ended by a device restart.
  bool Run() {
    return host::restart::RunUntilRestart([] { host::afx::RunApplication(ProgramInstance(), u"Quendar"); });
  }

  // Queues a step that runs while the dialog waits for input.
  void Then(std::function<void()> step) { frontEnd.Then(std::move(step)); }

  HWND Dialog() const { return appState.ownerWindow; }
  HWND Item(int id) const { return GetDlgItem(Dialog(), id); }

  CString Text(int id) const {
    WCHAR buffer[512] = {};
    GetDlgItemTextW(Dialog(), id, buffer, 512);
    return CString(buffer);
  }

  void Type(int id, const std::u16string& text) {
    SetDlgItemTextW(Dialog(), id, u"");
    ASSERT_TRUE(host::windows::TypeText(Item(id), text));
  }

  void Click(int id) { ASSERT_TRUE(host::windows::Click(Item(id))); }

  // Picks a command of the menu bar's left softkey popup, as a user would.
  void ChooseMenu(UINT command) {
    frontEnd.PickNextMenuItem(command);
    HWND bar = host::windows::MenuBarOf(Dialog());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(host::shell::PressSoftkey(bar, 0));
  }

  // Moves the device clock and waits until what the workers marshalled onto
  // the user-interface thread has run.
  void AdvanceClock(uint64_t ms) {
    host::clock::Advance(ms);
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      host::windows::PumpPending();
    }
  }

  std::vector<host::shell::Bubble> Bubbles() const { return host::shell::Bubbles(); }

  // Wakes any bubble worker still asleep, so that none survives into the next test.
  void SettleWorkers() {
    for (int round = 0; round < 20 && host::clock::Sleepers() > 0; ++round) AdvanceClock(10000);
    AdvanceClock(0);
  }

  // A value as a fresh mount of the image's registry file shows it, as the
  // device would after a restart: its type and its bytes.
  std::optional<std::pair<DWORD, std::vector<BYTE>>> Stored(HKEY root, const char16_t* key, const char16_t* name) {
    host::registry::Unmount();
    std::string error;
    EXPECT_TRUE(host::registry::Mount(image_ / "registry.reg", false, error)) << error;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, 0, &handle) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::pair<DWORD, std::vector<BYTE>>> result;
    if (RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::vector<BYTE> bytes(size);
      if (RegQueryValueExW(handle, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS) result.emplace(type, bytes);
    }
    RegCloseKey(handle);
    return result;
  }

  // A string value as stored, without its terminating zero; nullopt when absent.
  std::optional<std::u16string> StoredString(HKEY root, const char16_t* key, const char16_t* name) {
    auto value = Stored(root, key, name);
    if (!value) return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i + 1 < value->second.size(); i += 2)
      text += static_cast<char16_t>(value->second[i] | value->second[i + 1] << 8);
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
  }

  std::string RegistryText() {
    std::ifstream in(image_ / "registry.reg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return host::ToUtf8(text);
  }

  host::ScriptedFrontEnd frontEnd;
  host::ScriptedFileDialogs fileDialogs;
};
