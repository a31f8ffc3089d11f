// What the device's registry functions return and leave, case by case.

#include <thread>

#include "registry_fixture.h"

namespace regtest {
namespace {

constexpr char kFixture[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Vendor]\n"
    "@=\"default\"\n"
    "\"Name\"=\"value\"\n"
    "\"Number\"=dword:0000002a\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Child]\n"
    "\"Deep\"=\"x\"\n"
    "\n";

class ApiTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    MountEditorText(kFixture);
  }
};

TEST_F(ApiTest, OpenKey) {
  HKEY vendor = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, 0, &vendor), ERROR_SUCCESS);
  struct Case {
    HKEY parent;
    const char16_t* subKey;
    DWORD options;
    LONG expected;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\vendor\\CHILD", 0, ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, u"Software\\Vendor\\", 0, ERROR_SUCCESS},
      {vendor, u"Child", 0, ERROR_SUCCESS},
      {vendor, nullptr, 0, ERROR_SUCCESS},
      {vendor, u"", 0, ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, ERROR_FILE_NOT_FOUND},
      {HKEY_CURRENT_USER, u"Software\\Vendor", 0, ERROR_FILE_NOT_FOUND},
      {HKEY_LOCAL_MACHINE, u"\\Software", 0, ERROR_BAD_PATHNAME},
      {HKEY_LOCAL_MACHINE, u"Software\\\\Vendor", 0, ERROR_BAD_PATHNAME},
      {HKEY_LOCAL_MACHINE, u"Software\\Vendor", 1, ERROR_INVALID_PARAMETER},
      {reinterpret_cast<HKEY>(0x1234), u"Software", 0, ERROR_INVALID_HANDLE},
      {nullptr, u"Software", 0, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subKey == nullptr ? std::string("(null)") : host::ToUtf8(c.subKey));
    HKEY result = reinterpret_cast<HKEY>(static_cast<uintptr_t>(kSentinel));
    EXPECT_EQ(RegOpenKeyExW(c.parent, c.subKey, c.options, 0, &result), c.expected);
    if (c.expected == ERROR_SUCCESS) {
      EXPECT_NE(result, c.parent);  // always a new handle
      EXPECT_EQ(RegCloseKey(result), ERROR_SUCCESS);
    } else {
      EXPECT_EQ(result, reinterpret_cast<HKEY>(static_cast<uintptr_t>(kSentinel)));
    }
  }
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, nullptr), ERROR_INVALID_PARAMETER);
  // Opening never creates.
  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, 0, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, 0, &missing), ERROR_FILE_NOT_FOUND);
  RegCloseKey(vendor);
}

TEST_F(ApiTest, QueryValue) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, 0, &key), ERROR_SUCCESS);
  const std::vector<BYTE> value = StringBytes(u"value");

  // Probe: type and byte size, no data.
  DWORD type = kSentinel, size = kSentinel;
  EXPECT_EQ(RegQueryValueExW(key, u"name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, value.size());

  // Exact buffer; the fill byte past it stays.
  std::vector<BYTE> buffer(value.size() + 1, 0xCC);
  size = static_cast<DWORD>(value.size());
  EXPECT_EQ(RegQueryValueExW(key, u"NAME", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, value.size());
  EXPECT_TRUE(std::equal(value.begin(), value.end(), buffer.begin()));
  EXPECT_EQ(buffer.back(), 0xCC);

  // Too small: the size needed, the buffer untouched.
  std::vector<BYTE> small(4, 0xCC);
  size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, small.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, value.size());
  EXPECT_EQ(small, std::vector<BYTE>(4, 0xCC));

  // Missing value: nothing written.
  type = kSentinel;
  size = kSentinel;
  EXPECT_EQ(RegQueryValueExW(key, u"Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(type, kSentinel);
  EXPECT_EQ(size, kSentinel);

  // No name and an empty name are the default value.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u""}) {
    std::vector<BYTE> def(64, 0xCC);
    size = 64;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, def.data(), &size), ERROR_SUCCESS);
    def.resize(size);
    EXPECT_EQ(def, StringBytes(u"default"));
  }

  DWORD number = kSentinel;
  size = sizeof(number);
  EXPECT_EQ(RegQueryValueExW(key, u"Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number, 42u);

  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Name", &reserved, &type, nullptr, &size), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, buffer.data(), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x4321), u"Name", nullptr, &type, nullptr, &size),
            ERROR_INVALID_HANDLE);
  RegCloseKey(key);
}

TEST_F(ApiTest, CreateKeyMakesTheWholePathAndKeepsTheFirstSpelling) {
  HKEY key = nullptr;
  DWORD disposition = kSentinel;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);

  disposition = kSentinel;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\NEW\\DEEPER", 0, nullptr, 0, 0, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);

  // Every key on the way exists, spelt as first created, also after a restart.
  Remount();
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, 0, &software), ERROR_SUCCESS);
  WCHAR name[16];
  DWORD chars = 16;
  ASSERT_EQ(RegEnumKeyExW(software, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, chars), u"New");
  RegCloseKey(software);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\New\\Deeper", 0, 0, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  struct Case {
    const char16_t* subKey;
    DWORD reserved;
    DWORD options;
    LONG expected;
  } bad[] = {
      {nullptr, 0, 0, ERROR_INVALID_PARAMETER},
      {u"A", 1, 0, ERROR_INVALID_PARAMETER},
      {u"A", 0, 1, ERROR_INVALID_PARAMETER},
      {u"A\\\\B", 0, 0, ERROR_BAD_PATHNAME},
      {u"Line\nBreak", 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : bad) {
    HKEY result = reinterpret_cast<HKEY>(static_cast<uintptr_t>(kSentinel));
    disposition = kSentinel;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.subKey, c.reserved, nullptr, c.options, 0, nullptr, &result,
                              &disposition),
              c.expected);
    EXPECT_EQ(result, reinterpret_cast<HKEY>(static_cast<uintptr_t>(kSentinel)));
    EXPECT_EQ(disposition, kSentinel);
  }
  std::u16string longName(256, u'k');
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(ApiTest, SetValueStoresExactBytesAndReplaces) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, 0, &key), ERROR_SUCCESS);  // access 0
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
  } cases[] = {
      {u"Empty", REG_SZ, {}},
      {u"Odd", REG_SZ, Bytes({'a', 0, 'b'})},
      {u"Embedded", REG_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0})},
      {u"Odd type", 0x12345, Bytes({1, 2, 3})},
      {u"NAME", REG_BINARY, Bytes({9, 8, 7})},  // replaces "Name"
      {u"Line\r\nbreak", REG_BINARY, Bytes({1})},  // the file escapes a line break in a name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.bytes.empty() ? nullptr : c.bytes.data(),
                             static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "in memory" : "after a restart");
    for (const Case& c : cases) {
      Stored stored = Query(HKEY_LOCAL_MACHINE, u"Software\\Vendor", c.name);
      EXPECT_EQ(stored.result, ERROR_SUCCESS);
      EXPECT_EQ(stored.type, c.type);
      EXPECT_EQ(stored.bytes, c.bytes);
    }
    Remount();
  }

  // The replaced value kept its place and its first spelling.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, 0, &key), ERROR_SUCCESS);
  WCHAR name[16];
  DWORD chars = 16;
  ASSERT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, chars), u"Name");

  BYTE data[1] = {0};
  EXPECT_EQ(RegSetValueExW(key, u"X", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key, u"X", 1, REG_BINARY, data, 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Vendor", u"X").result, ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(ApiTest, DeleteKeyTakesEverythingBelowAndHandlesIntoItFail) {
  HKEY child = nullptr, vendor = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Child", 0, 0, &child), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &vendor), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(vendor, u"VENDOR"), ERROR_SUCCESS);  // it has a subkey and values
  EXPECT_EQ(RegDeleteKeyW(vendor, u"Vendor"), ERROR_FILE_NOT_FOUND);

  DWORD size = kSentinel;
  BYTE data[4] = {1, 2, 3, 4};
  HKEY again = nullptr;
  EXPECT_EQ(RegQueryValueExW(child, u"Deep", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(size, kSentinel);
  EXPECT_EQ(RegSetValueExW(child, u"Deep", 0, REG_BINARY, data, 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyExW(child, nullptr, 0, 0, &again), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);

  Remount();
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Vendor", u"Name").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Child", u"Deep").result, ERROR_FILE_NOT_FOUND);
  // The parent, though only implied by the deleted section, is still there.
  HKEY software = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &software), ERROR_SUCCESS);
  RegCloseKey(software);

  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(ApiTest, DeleteValue) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, 0, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"NUMBER"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"Number"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_SUCCESS);  // the default value
  RegCloseKey(key);
  Remount();
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Vendor", u"Number").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Vendor", u"").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Vendor", u"Name").bytes, StringBytes(u"value"));
}

TEST_F(ApiTest, Enumerate) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, 0, &key), ERROR_SUCCESS);
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    DWORD chars = 32, type = kSentinel, size = 0;
    LONG result = RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    names.emplace_back(name, chars);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"Name", u"Number"}));

  // A name buffer without room for the terminating zero.
  WCHAR name[5];
  std::fill(std::begin(name), std::end(name), u'#');
  DWORD chars = 5;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(name[0], u'#');
  chars = 6;
  WCHAR fits[6];
  EXPECT_EQ(RegEnumKeyExW(key, 0, fits, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(chars, 5u);
  EXPECT_EQ(std::u16string(fits), u"Child");
  EXPECT_EQ(RegEnumKeyExW(key, 1, fits, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(ApiTest, HandlesAndFlush) {
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // predefined keys stay open
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x5678)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(0x5678)), ERROR_INVALID_HANDLE);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &key), ERROR_SUCCESS);
  host::registry::Unmount();
  DWORD size = kSentinel;
  EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &key), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(size, kSentinel);
  EXPECT_FALSE(host::registry::IsMounted());
}

TEST_F(ApiTest, ThreadsWritingAtOnceLoseNothing) {
  constexpr int kThreads = 4, kWrites = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kWrites; ++i) {
        std::u16string name = host::ToUtf16("t" + std::to_string(t) + "-" + std::to_string(i));
        DWORD data = static_cast<DWORD>(t * 1000 + i);
        Set(HKEY_CURRENT_USER, u"Threads", name.c_str(), REG_DWORD,
            std::vector<BYTE>(reinterpret_cast<BYTE*>(&data), reinterpret_cast<BYTE*>(&data) + 4));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Remount();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      std::u16string name = host::ToUtf16("t" + std::to_string(t) + "-" + std::to_string(i));
      Stored stored = Query(HKEY_CURRENT_USER, u"Threads", name.c_str());
      ASSERT_EQ(stored.result, ERROR_SUCCESS) << t << "-" << i;
      DWORD data = 0;
      std::memcpy(&data, stored.bytes.data(), 4);
      EXPECT_EQ(data, static_cast<DWORD>(t * 1000 + i));
    }
  }
}

}  // namespace
}  // namespace regtest
