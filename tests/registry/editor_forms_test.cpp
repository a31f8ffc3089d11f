// Files as other editors and exports write them: each is read, written back
// unchanged byte for byte, and changed in one value with only its lines
// changed; and names compared as the device compares them.

#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

#include "registry/reg_document.h"
#include "registry_fixture.h"

namespace regtest {
namespace {

// The text of a UTF-16 string value without its terminating zero.
std::u16string Text(const Stored& stored) {
  std::u16string text(stored.bytes.size() / 2, u'\0');
  std::memcpy(text.data(), stored.bytes.data(), text.size() * 2);
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

struct EditorForm {
  const char* name;
  std::string bytes;
  std::function<void()> expectRead;
  std::function<void()> change;
  std::string changed;  // the whole file after the change
};

std::vector<EditorForm> Forms() {
  std::vector<EditorForm> forms;

  // Another editor writes a line break inside a string as \r\n.
  const std::string escapes =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Wine]\n"
      "\"Lines\"=\"line1\\r\\nline2\"\n"
      "\"Say \\\"hi\\\"\\n\"=\"back\\\\slash\"\n"
      "\"Other\"=\"x\"\n"
      "\n";
  std::string escapesChanged = escapes;
  escapesChanged.replace(escapesChanged.find("\"Lines\"=\"line1\\r\\nline2\""), 24,
                         "\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00");
  forms.push_back(
      {"UTF-16 export with escapes", EditorBytes(escapes),
       [] {
         EXPECT_EQ(Text(RegistryTest::Query(HKEY_CURRENT_USER, u"Software\\Wine", u"Lines")), u"line1\r\nline2");
         EXPECT_EQ(Text(RegistryTest::Query(HKEY_CURRENT_USER, u"Software\\Wine", u"Say \"hi\"\n")), u"back\\slash");
       },
       [] { ASSERT_EQ(RegistryTest::Set(HKEY_CURRENT_USER, u"Software\\Wine", u"lines", REG_SZ, StringBytes(u"a\r\nb")), 0); },
       EditorBytes(escapesChanged)});

  // REGEDIT4 is the ANSI code page; hex(2) and hex(7) hold 8-bit text.
  const std::string ansi =
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\B\xfc" "cher]\r\n"
      "\"Gr\"=\"Gr\xfc\xdf" "e caf\xe9\"\r\n"
      "\"\xe4\"=\"1\"\r\n"
      "\"\xf6\"=\"2\"\r\n"
      "\"Path\"=hex(2):25,50,41,54,48,25,5c,e4,00\r\n"
      "\"List\"=hex(7):61,00,80,00,00\r\n"
      "\r\n";
  std::string ansiChanged = ansi;
  ansiChanged.replace(ansiChanged.find("\"\xe4\"=\"1\""), 7, "\"\xe4\"=\"neu \xfc\"");
  ansiChanged.replace(ansiChanged.find("25,50,41,54,48,25,5c,e4,00"), 26, "25,58,25,5c,e9,80,00");
  forms.push_back(
      {"REGEDIT4 in Windows-1252", ansi,
       [] {
         EXPECT_EQ(Text(RegistryTest::Query(HKEY_CURRENT_USER, u"B\u00fccher", u"Gr")), u"Gr\u00fc\u00dfe caf\u00e9");
         EXPECT_EQ(Text(RegistryTest::Query(HKEY_CURRENT_USER, u"B\u00dcCHER", u"\u00e4")), u"1");
         EXPECT_EQ(Text(RegistryTest::Query(HKEY_CURRENT_USER, u"B\u00fccher", u"\u00f6")), u"2");
         Stored path = RegistryTest::Query(HKEY_CURRENT_USER, u"B\u00fccher", u"Path");
         EXPECT_EQ(path.type, static_cast<DWORD>(REG_EXPAND_SZ));
         EXPECT_EQ(path.bytes, StringBytes(u"%PATH%\\\u00e4"));
         Stored list = RegistryTest::Query(HKEY_CURRENT_USER, u"B\u00fccher", u"List");
         EXPECT_EQ(list.type, static_cast<DWORD>(REG_MULTI_SZ));
         EXPECT_EQ(list.bytes, Bytes({'a', 0, 0, 0, 0xAC, 0x20, 0, 0, 0, 0}));
       },
       [] {
         ASSERT_EQ(RegistryTest::Set(HKEY_CURRENT_USER, u"B\u00fccher", u"\u00e4", REG_SZ, StringBytes(u"neu \u00fc")), 0);
         ASSERT_EQ(RegistryTest::Set(HKEY_CURRENT_USER, u"B\u00fccher", u"Path", REG_EXPAND_SZ,
                                     StringBytes(u"%X%\\\u00e9\u20ac")), 0);
       },
       ansiChanged});

  // The sections are not in tree order (A's two subkeys are apart), and the
  // last one has no blank line.
  const std::string outOfOrder =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\A\\x]\n"
      "\"Rai\"=\"1\"\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\B]\n"
      "\"Enabled\"=dword:00000001\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\A\\y]\n"
      "\"SK1\"=\"Calendar\"\n";
  forms.push_back(
      {"sections out of tree order", EditorBytes(outOfOrder),
       [] { EXPECT_EQ(Text(RegistryTest::Query(HKEY_LOCAL_MACHINE, u"Software\\A\\y", u"SK1")), u"Calendar"); },
       [] {
         ASSERT_EQ(RegistryTest::Set(HKEY_LOCAL_MACHINE, u"Software\\A\\y", u"SK1", REG_SZ, StringBytes(u"Mail")), 0);
         // A new key follows its nearest ancestor's section and whatever lies below it.
         ASSERT_EQ(RegistryTest::Set(HKEY_LOCAL_MACHINE, u"Software\\A\\x\\Sub", u"v", REG_SZ, StringBytes(u"2")), 0);
         ASSERT_EQ(RegistryTest::Set(HKEY_LOCAL_MACHINE, u"Software\\A\\x", u"Next", REG_SZ, StringBytes(u"3")), 0);
         // Without such an ancestor it goes at the end.
         ASSERT_EQ(RegistryTest::Set(HKEY_CURRENT_USER, u"New", u"w", REG_SZ, StringBytes(u"4")), 0);
       },
       EditorBytes("Windows Registry Editor Version 5.00\n"
                   "\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\A\\x]\n"
                   "\"Rai\"=\"1\"\n"
                   "\"Next\"=\"3\"\n"
                   "\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\A\\x\\Sub]\n"
                   "\"v\"=\"2\"\n"
                   "\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\B]\n"
                   "\"Enabled\"=dword:00000001\n"
                   "\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\A\\y]\n"
                   "\"SK1\"=\"Mail\"\n"
                   "\n"
                   "[HKEY_CURRENT_USER\\New]\n"
                   "\"w\"=\"4\"\n"
                   "\n")});

  // A desktop's whole export names roots the device does not have.
  const std::string desktop =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_CONFIG\\System\\CurrentControlSet\\Control\\Print\\Printers]\n"
      "\n"
      "[HKEY_CURRENT_CONFIG\\Software\\Fonts]\n"
      "\"LogPixels\"=dword:00000060\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\App]\n"
      "\"V\"=\"1\"\n"
      "\n"
      "[HKEY_DYN_DATA\\Config Manager\\Enum]\n"
      "\"x\"=hex:01\n"
      "\n";
  std::string desktopChanged = desktop;
  desktopChanged.replace(desktopChanged.find("\"V\"=\"1\""), 7, "\"V\"=\"2\"");
  forms.push_back(
      {"desktop export with HKEY_CURRENT_CONFIG", EditorBytes(desktop),
       [] {
         EXPECT_EQ(Text(RegistryTest::Query(HKEY_CURRENT_USER, u"Software\\App", u"V")), u"1");
         // Not reachable by the device's calls under any handle.
         for (uintptr_t root = 0x80000004; root <= 0x80000006; ++root) {
           HKEY key = reinterpret_cast<HKEY>(static_cast<uintptr_t>(kSentinel));
           EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(root), u"Software", 0, 0, &key), ERROR_INVALID_HANDLE);
           EXPECT_EQ(key, reinterpret_cast<HKEY>(static_cast<uintptr_t>(kSentinel)));
         }
       },
       [] { ASSERT_EQ(RegistryTest::Set(HKEY_CURRENT_USER, u"Software\\App", u"V", REG_SZ, StringBytes(u"2")), 0); },
       EditorBytes(desktopChanged)});
  return forms;
}

class EditorFormTest : public RegistryTest {};

TEST_F(EditorFormTest, ReadWrittenBackUnchangedAndChangedInOneValue) {
  for (const EditorForm& form : Forms()) {
    SCOPED_TRACE(form.name);
    host::registry::Document doc;
    std::string error;
    if (!host::registry::Parse(form.bytes, "form", doc, error)) {
      ADD_FAILURE() << error;
      continue;
    }
    EXPECT_EQ(host::registry::Serialize(doc), form.bytes);

    WriteRaw(form.bytes);
    Remount();
    form.expectRead();
    form.change();
    EXPECT_EQ(ReadRaw(), form.changed);
    Remount();  // and what was written reads back
  }
}

// In a REGEDIT4 file, hex(1) data are 8-bit text of the code page as hex(2)
// and hex(7) are: read so, written so, and a change the code page cannot hold
// is refused with memory and file unchanged.
TEST_F(EditorFormTest, TextOutsideTheAnsiCodePage) {
  const std::string file = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\"=\"1\"\r\n@=hex(1):48,e9,80,00\r\n\r\n";
  WriteRaw(file);
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"K", u"").bytes, StringBytes(u"H\u00e9\u20ac"));
  // A string "..." cannot hold a line break: hex(1), in the code page.
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"K", u"s", REG_SZ, StringBytes(u"a\r\n\u00e9")), 0);
  EXPECT_NE(ReadRaw().find("\"s\"=hex(1):61,0d,0a,e9,00\r\n"), std::string::npos) << ReadRaw();
  const std::string written = ReadRaw();
  const std::vector<BYTE> omega = StringBytes(u"\u03a9x");
  struct Refused {
    const char16_t* key;
    const char16_t* name;
    DWORD type;
  } refused[] = {
      {u"K", u"", REG_SZ},  // a label of the device's own: no byte for the omega
      {u"K", u"t", REG_SZ},
      {u"K", u"e", REG_EXPAND_SZ},
      {u"K", u"m", REG_MULTI_SZ},
      {u"K", u"\u03a9", REG_SZ},  // a name has no other form
      {u"K\\\u03a9", u"v", REG_SZ},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(host::ToUtf8(r.name));
    const Stored before = Query(HKEY_CURRENT_USER, r.key, r.name);
    EXPECT_EQ(Set(HKEY_CURRENT_USER, r.key, r.name, r.type, omega), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(ReadRaw(), written);
    const Stored after = Query(HKEY_CURRENT_USER, r.key, r.name);
    EXPECT_EQ(after.result, before.result);
    EXPECT_EQ(after.bytes, before.bytes);
  }
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"K", u"s").bytes, StringBytes(u"a\r\n\u00e9"));
}

// Each code unit by the desktop editor's upper case: Unicode's simple
// uppercase mapping in every script of the plane, but not where the editor
// keeps two letters apart; surrogate halves as they stand, and no mapping to
// several letters.
TEST_F(EditorFormTest, NamesCompareAsTheDesktopEditorCompares) {
  struct Case {
    const char16_t* stored;
    const char16_t* asked;
    bool same;
  } cases[] = {
      {u"caf\u00e9", u"CAF\u00c9", true},
      {u"\u0561\u0562", u"\u0531\u0532", true},          // Armenian
      {u"\u10d0", u"\u1c90", true},                      // Georgian Mkhedruli and Mtavruli
      {u"\uab70\u13f8", u"\u13a0\u13f0", true},          // Cherokee
      {u"\u2c30", u"\u2c00", true},                      // Glagolitic
      {u"\u2c81", u"\u2c80", true},                      // Coptic
      {u"\uff41\uff5a", u"\uff21\uff3a", true},          // fullwidth Latin
      {u"\u01c6", u"\u01c4", true},                      // dz digraph, lower and upper
      {u"\u1f80", u"\u1f88", true},                      // Greek with a simple mapping besides its full one
      {u"Kay\u0131t", u"KAYIT", false},                   // dotless i
      {u"\u017fub", u"SUB", false},                       // long s
      {u"\u00b5", u"\u039c", false},                      // micro sign
      {u"\u03c2", u"\u03a3", false},                      // final sigma
      {u"\u01c5", u"\u01c4", false},                      // titlecase dz
      {u"\u01c8", u"\u01c7", false},                      // titlecase lj
      {u"\u1c80", u"\u0412", false},                      // Cyrillic rounded ve
      {u"stra\u00dfe", u"STRASSE", false},               // no mapping to two letters
      {u"a", u"\u0430", false},                          // Latin and Cyrillic
      {u"\U00010428", u"\U00010400", false},             // Deseret: surrogate halves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(host::ToUtf8(c.stored) + " / " + host::ToUtf8(c.asked));
    MountEditorText("");
    ASSERT_EQ(Set(HKEY_CURRENT_USER, c.stored, c.stored, REG_SZ, StringBytes(u"v")), 0);
    Remount();
    EXPECT_EQ(Query(HKEY_CURRENT_USER, c.asked, c.stored).result == ERROR_SUCCESS, c.same);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, c.stored, c.asked).result == ERROR_SUCCESS, c.same);
  }
}

// Every code unit of the plane against what the desktop editor was measured
// to take for one letter: units of one measured class are one name, units of
// two classes never are.
TEST(PeerCaseTable, EveryCodeUnitAsMeasured) {
  std::ifstream in(PEER_CASE_CLASSES);
  ASSERT_TRUE(in) << PEER_CASE_CLASSES;
  std::vector<uint32_t> first(0x10000);
  for (uint32_t c = 0; c < 0x10000; ++c) first[c] = c;
  std::string line;
  size_t classes = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream units(line);
    std::string hex;
    uint32_t head = 0x10000;
    while (units >> hex) {
      uint32_t c = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      if (head == 0x10000) head = c;
      first[c] = head;
    }
    ++classes;
  }
  EXPECT_GT(classes, 1000u);
  std::unordered_map<char16_t, uint32_t> classOfFold;
  size_t wrong = 0;
  for (uint32_t c = 0; c < 0x10000 && wrong < 10; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    const char16_t head = static_cast<char16_t>(first[c]);
    if (!host::registry::NamesEqual(std::u16string_view(&unit, 1), std::u16string_view(&head, 1))) {
      ADD_FAILURE() << "U+" << std::hex << c << " and U+" << first[c] << " are one name to the editor";
      ++wrong;
    }
    auto [it, added] = classOfFold.emplace(host::registry::FoldCase(unit), first[c]);
    if (it->second != first[c]) {
      ADD_FAILURE() << "U+" << std::hex << c << " folds onto the class of U+" << it->second;
      ++wrong;
    }
  }
}

}  // namespace
}  // namespace regtest
