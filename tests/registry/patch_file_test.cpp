// A file that users keep as a patch and apply again: deletion lines, repeated
// sections, comments where the editor allows them and sections the device
// cannot reach. Every line stays as it stands unless a change touches it; the
// registry is what applying the lines in order gives, and a change edits the
// line that wins or adds one after it.

#include <functional>

#include "registry_fixture.h"

namespace regtest {
namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

LONG Delete(HKEY root, const char16_t* key, const char16_t* name) {
  HKEY handle = nullptr;
  LONG result = RegOpenKeyExW(root, key, 0, 0, &handle);
  if (result != ERROR_SUCCESS) return result;
  result = RegDeleteValueW(handle, name);
  RegCloseKey(handle);
  return result;
}

class PatchFileTest : public RegistryTest {
 protected:
  static constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";

  // The file is the body with each (from, to) replaced once, in order.
  void ExpectFile(const std::string& body, const Edits& edits) {
    std::string expected = body;
    for (const auto& [from, to] : edits) {
      size_t at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(ReadRaw(), EditorBytes(kHeader + expected));
  }
};

// Deleted keys and values, a value set twice and a key with three sections.
const std::string kPatch =
    "[HKEY_CURRENT_USER\\P]\n"
    "\"a\"=\"1\"\n"
    "\"b\"=\"1\"\n"
    "\"gone\"=\"x\"\n"
    "@=\"d\"\n"
    "\n"
    "[-HKEY_CURRENT_USER\\P\\Old]\n"
    "\n"
    "[HKEY_CURRENT_USER\\P\\Sub]\n"
    "\"v\"=\"1\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\P]\n"
    "\"a\"=\"2\"\n"
    "\"gone\"=-\n"
    "@=-\n"
    "\n"
    "[-HKEY_CURRENT_USER\\P\\Sub]\n"
    "\n"
    "[HKEY_CURRENT_USER\\P\\Sub]\n"
    "\"w\"=\"3\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\P]\n"
    "\"c\"=\"4\"\n"
    "\n";

TEST_F(PatchFileTest, ReadAsItsLinesApplyInOrder) {
  MountEditorText(kPatch);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P", u"a").bytes, StringBytes(u"2"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P", u"b").bytes, StringBytes(u"1"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P", u"gone").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P", u"").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P\\Sub", u"v").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P\\Sub", u"w").bytes, StringBytes(u"3"));
}

// Megabytes of sections ahead of the patch, so that the file, its document and
// its lists of lines take the memory kept for large ones, and the lines
// outgrow the room reserved for them: plain and escaped strings, numbers,
// bytes, comments.
std::string Filler() {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    text += "[HKEY_LOCAL_MACHINE\\Filler\\K" + n + "]\n;\n\"s\"=\"plain " + n + "\"\n;\n\"e\"=\"say \\\"" + n +
            "\\\"\"\n\"d\"=dword:0000002a\n;\n;\n;\n;\n;\n;\n\"h\"=hex:01,02,03\n\n";
  }
  return text;
}

TEST_F(PatchFileTest, ChangesEditTheWinningLineAndKeepTheRest) {
  struct Case {
    const char* name;
    std::function<void()> change;
    Edits edits;
  };
  const Case cases[] = {
      {"a value set twice: the second line",
       [] { ASSERT_EQ(Set(HKEY_CURRENT_USER, u"P", u"a", REG_SZ, StringBytes(u"9")), 0); },
       {{"\"a\"=\"2\"", "\"a\"=\"9\""}}},
      {"a value set once, in the first section",
       [] { ASSERT_EQ(Set(HKEY_CURRENT_USER, u"P", u"b", REG_SZ, StringBytes(u"9")), 0); },
       {{"\"b\"=\"1\"", "\"b\"=\"9\""}}},
      {"a new value: in the key's last section",
       [] { ASSERT_EQ(Set(HKEY_CURRENT_USER, u"P", u"n", REG_SZ, StringBytes(u"5")), 0); },
       {{"\"c\"=\"4\"\n", "\"c\"=\"4\"\n\"n\"=\"5\"\n"}}},
      {"a deleted value set again: after its deletion",
       [] { ASSERT_EQ(Set(HKEY_CURRENT_USER, u"P", u"gone", REG_SZ, StringBytes(u"y")), 0); },
       {{"\"c\"=\"4\"\n", "\"c\"=\"4\"\n\"gone\"=\"y\"\n"}}},
      {"a value set twice, removed: its earlier line must not come back",
       [] { ASSERT_EQ(Delete(HKEY_CURRENT_USER, u"P", u"a"), 0); },
       {{"\"a\"=\"2\"", "\"a\"=-"}}},
      {"a value set once, removed: its line goes",
       [] { ASSERT_EQ(Delete(HKEY_CURRENT_USER, u"P", u"c"), 0); },
       {{"\"c\"=\"4\"\n", ""}}},
      {"a key made again, removed: its live sections go, its deleted ones stay",
       [] { ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"P\\Sub"), 0); },
       {{"[HKEY_CURRENT_USER\\P\\Sub]\n\"w\"=\"3\"\n\n", ""}}},
      {"a deleted key made again: after its ancestor's last section, which follows the deletion",
       [] { ASSERT_EQ(Set(HKEY_CURRENT_USER, u"P\\Old\\New", u"k", REG_SZ, StringBytes(u"6")), 0); },
       {{"\"c\"=\"4\"\n\n",
         "\"c\"=\"4\"\n\n[HKEY_CURRENT_USER\\P\\Old]\n\n[HKEY_CURRENT_USER\\P\\Old\\New]\n\"k\"=\"6\"\n\n"}}},
  };
  for (const std::string& lead : {std::string(), Filler()}) {
  SCOPED_TRACE(lead.empty() ? "the patch alone" : "after megabytes of other keys");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountEditorText(lead + kPatch);
    c.change();
    ExpectFile(lead + kPatch, c.edits);
    // What was written reads as the change left it.
    const Stored a = Query(HKEY_CURRENT_USER, u"P", u"a");
    const Stored gone = Query(HKEY_CURRENT_USER, u"P", u"gone");
    const Stored k = Query(HKEY_CURRENT_USER, u"P\\Old\\New", u"k");
    Remount();
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P", u"a").bytes, a.bytes);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P", u"a").result, a.result);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P", u"gone").result, gone.result);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"P\\Old\\New", u"k").result, k.result);
    if (!lead.empty()) {
      EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Filler\\K12345", u"s").bytes, StringBytes(u"plain 12345"));
      EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Filler\\K19999", u"e").bytes, StringBytes(u"say \"19999\""));
      EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Filler\\K0", u"h").bytes, Bytes({1, 2, 3}));
    }
  }
  }
}

// A new key whose nearest ancestor's sections all come before a line that
// deletes a key between them goes after that line, or reading the file back
// would delete it.
TEST_F(PatchFileTest, NewKeyFollowsTheLineThatDeletedItsPath) {
  const std::string body =
      "[HKEY_CURRENT_USER\\Q]\n"
      "\"x\"=\"1\"\n"
      "\n"
      "[-HKEY_CURRENT_USER\\Q\\Gone]\n"
      "\n"
      "[HKEY_CURRENT_USER\\R]\n"
      "\n";
  MountEditorText(body);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"Q\\GONE\\New", u"v", REG_SZ, StringBytes(u"2")), 0);
  ExpectFile(body, {{"[-HKEY_CURRENT_USER\\Q\\Gone]\n\n",
                     "[-HKEY_CURRENT_USER\\Q\\Gone]\n\n[HKEY_CURRENT_USER\\Q\\GONE]\n\n"
                     "[HKEY_CURRENT_USER\\Q\\GONE\\New]\n\"v\"=\"2\"\n\n"}});
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Q\\Gone\\New", u"v").bytes, StringBytes(u"2"));
}

// What the desktop editor's import accepts: a comment after a value or after
// a key name's last ], doubled and trailing backslashes in a key's path, blank
// and comment lines inside continued hex data, a continuation at the end of
// the file, lines after a deleted key; and a section under a short root name
// or with a blank before its root, which it skips, kept as it stands and out
// of reach.
TEST_F(PatchFileTest, FormsTheEditorAccepts) {
  const std::string body =
      "[HKEY_CURRENT_USER\\C] ; the softkeys\n"
      "\"Open\"=\"x\" ; note\n"
      "\"D\"=dword:00000005 ; count\n"
      "\"H\"=hex:01,02,\\\n"
      "; inside the data\n"
      "\n"
      "  03,04\n"
      "\"H2\"=hex:05, ; last\n"
      "\"Del\"=- ; gone\n"
      "\n"
      "[HKEY_CURRENT_USER\\C\\\\Sub\\]\n"
      "\"S\"=\"s\"\n"
      "\n"
      "[HKCU\\Software\\Short]\n"
      "\"A\"=\"1\"\n"
      "\n"
      "[ HKEY_CURRENT_USER\\Software\\Blank]\n"
      "\"B\"=\"1\"\n"
      "\n"
      "[-HKEY_CURRENT_USER\\C\\None]\n"
      "\"Ignored\"=\"z\"\n"
      "\n"
      "[HKEY_CURRENT_USER\\C]\n"
      "\"E\"=hex:07,\\\n";
  MountEditorText(body);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"Open").bytes, StringBytes(u"x"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"D").bytes, Bytes({5, 0, 0, 0}));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"H").bytes, Bytes({1, 2, 3, 4}));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"H2").bytes, Bytes({5}));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"E").bytes, Bytes({7}));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C\\Sub", u"S").bytes, StringBytes(u"s"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C\\None", u"Ignored").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Short", u"A").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Blank", u"B").result, ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"C", u"D", REG_DWORD, Bytes({6, 0, 0, 0})), 0);
  ExpectFile(body, {{"\"D\"=dword:00000005 ; count", "\"D\"=dword:00000006"}});
  // Something after the last value: its continuation would take it in.
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"C", u"New", REG_SZ, StringBytes(u"n")), 0);
  ExpectFile(body, {{"\"D\"=dword:00000005 ; count", "\"D\"=dword:00000006"},
                    {"\"E\"=hex:07,\\\n", "\"E\"=hex:07,\n\"New\"=\"n\"\n"}});
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"E").bytes, Bytes({7}));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"New").bytes, StringBytes(u"n"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Short", u"A").result, ERROR_FILE_NOT_FOUND);
}

// Names the desktop editor keeps apart stay apart through a change.
TEST_F(PatchFileTest, NamesTheEditorKeepsApartStayApart) {
  const std::string body =
      "[HKEY_CURRENT_USER\\Case]\n"
      "\"Kayit\"=\"1\"\n"
      "\"Kay\xc4\xb1t\"=\"2\"\n"
      "\"\xc2\xb5\"=\"3\"\n"
      "\"\xce\xbc\"=\"4\"\n"
      "\n"
      "[HKEY_CURRENT_USER\\Case\\sub]\n"
      "\"k\"=\"5\"\n"
      "\n"
      "[HKEY_CURRENT_USER\\Case\\\xc5\xbfub]\n"
      "\"k\"=\"6\"\n"
      "\n";
  MountEditorText(body);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"Case", u"KAYIT", REG_SZ, StringBytes(u"7")), 0);
  ExpectFile(body, {{"\"Kayit\"=\"1\"", "\"Kayit\"=\"7\""}});
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Case", u"Kay\u0131t").bytes, StringBytes(u"2"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Case", u"\u00b5").bytes, StringBytes(u"3"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Case", u"\u039c").bytes, StringBytes(u"4"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Case\\SUB", u"k").bytes, StringBytes(u"5"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Case\\\u017fub", u"k").bytes, StringBytes(u"6"));
}

}  // namespace
}  // namespace regtest
