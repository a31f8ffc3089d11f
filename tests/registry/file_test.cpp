// The registry file: the editor's format read and written exactly, in the form
// it was read in, and clear errors for malformed files.

#include <algorithm>

#include "registry/reg_document.h"
#include "registry_fixture.h"

namespace regtest {
namespace {

// As the desktop editor exports it: every key its own section, hex data wrapped
// with a backslash and a two-space indent once a line reaches 77 characters.
constexpr char kEditorExport[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software]\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Quoted \"Key\"]\n"
    "@=\"default\"\n"
    "\"Plain\"=\"text with \\\\ and \\\"quotes\\\"\"\n"
    "\"say \\\"hi\\\"\\\\now\"=\"x\"\n"
    "\"Count\"=dword:0000002a\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
    "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\n"
    "  2f,30,31\n"
    "\"Expand\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n"
    "\"Empty\"=hex(1):\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software]\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Empty]\n"
    "\n";

// The bytes 0 to 49, long enough to wrap twice in the export. The first line is 11 characters of
// name and type plus 22 bytes of three characters each, 77 before the backslash. The second is the
// indent of two plus 25 bytes, 77 again, and three bytes are left for the last.
std::vector<BYTE> Blob() {
  std::vector<BYTE> blob;
  for (int i = 0; i < 50; ++i) blob.push_back(static_cast<BYTE>(i));
  return blob;
}

// A value as the registry calls give it. The same list serves to check reading and to drive
// writing, so the two directions are held to one set of bytes.
struct Entry {
  const char16_t* name;
  DWORD type;
  std::vector<BYTE> bytes;
};

// In the order of the lines in kEditorExport: the writing test sets them one after another and
// compares the whole file, so a reordered entry fails there. The empty name is the key's default
// value, written as @. The last entry has no bytes at all, not even a terminating zero, which is
// why its line is hex(1): and not an empty string in quotes.
std::vector<Entry> ExportedValues() {
  return {
      {u"", REG_SZ, StringBytes(u"default")},
      {u"Plain", REG_SZ, StringBytes(u"text with \\ and \"quotes\"")},
      {u"say \"hi\"\\now", REG_SZ, StringBytes(u"x")},
      {u"Count", REG_DWORD, Bytes({42, 0, 0, 0})},
      {u"Blob", REG_BINARY, Blob()},
      {u"Expand", REG_EXPAND_SZ, StringBytes(u"%PATH%")},
      {u"Multi", REG_MULTI_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
      {u"Big", REG_QWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
      {u"Empty", REG_SZ, {}},
  };
}

// In a section line the quotes stand as they are; only in value names and string data does a
// backslash go before them.
constexpr const char16_t* kQuotedKey = u"Software\\Quoted \"Key\"";

class FileTest : public RegistryTest {};

TEST_F(FileTest, ReadsEveryValueOfAnEditorExport) {
  WriteRaw(EditorBytes(kEditorExport));
  Remount();
  for (const Entry& e : ExportedValues()) {
    SCOPED_TRACE(host::ToUtf8(e.name));
    Stored stored = Query(HKEY_CURRENT_USER, kQuotedKey, e.name);
    EXPECT_EQ(stored.result, ERROR_SUCCESS);
    EXPECT_EQ(stored.type, e.type);
    EXPECT_EQ(stored.bytes, e.bytes);
  }
  HKEY empty = nullptr;
  // Asked for in lower case, so names must match without regard to case, and a section with no
  // values must still make a key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\empty", 0, 0, &empty), ERROR_SUCCESS);
  RegCloseKey(empty);
}

TEST_F(FileTest, WritesWhatTheEditorWrites) {
  std::string error;
  // The file does not exist yet; true lets the mount create it with nothing but the header and a
  // blank line.
  ASSERT_TRUE(host::registry::Mount(file_, true, error)) << error;
  EXPECT_EQ(ReadRaw(), EditorBytes("Windows Registry Editor Version 5.00\n\n"));
  // The first Set also makes the missing key and its parent. The parent gets a section of its own
  // with no values, as the export has for Software.
  for (const Entry& e : ExportedValues()) ASSERT_EQ(Set(HKEY_CURRENT_USER, kQuotedKey, e.name, e.type, e.bytes), 0);
  HKEY empty = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Empty", 0, nullptr, 0, 0, nullptr, &empty, nullptr), 0);
  RegCloseKey(empty);
  // Compares the whole file, so section order, blank lines, escapes and hex wrapping must all
  // agree.
  EXPECT_EQ(ReadRaw(), EditorBytes(kEditorExport));
}

TEST_F(FileTest, AChangeTouchesOnlyItsOwnLines) {
  const std::string original = EditorBytes(kEditorExport);
  WriteRaw(original);
  Remount();
  // Kept as plain text and edited alongside the registry; EditorBytes encodes it just before each
  // comparison.
  std::string changed = kEditorExport;
  // Replaces the first occurrence only. The text must be there: if find returns npos,
  // std::string::replace throws.
  auto replace = [&](const std::string& from, const std::string& to) { changed.replace(changed.find(from), from.size(), to); };

  // The value is found as "count" but its line keeps the stored spelling "Count". The bytes are
  // little-endian, so ff 00 00 80 is written as 800000ff.
  ASSERT_EQ(Set(HKEY_CURRENT_USER, kQuotedKey, u"count", REG_DWORD, Bytes({0xff, 0, 0, 0x80})), 0);
  replace("\"Count\"=dword:0000002a", "\"Count\"=dword:800000ff");
  EXPECT_EQ(ReadRaw(), EditorBytes(changed));

  // A new value goes below the last one of its section and above the blank line that ends it.
  ASSERT_EQ(Set(HKEY_CURRENT_USER, kQuotedKey, u"Added", REG_SZ, StringBytes(u"new")), 0);
  replace("\"Empty\"=hex(1):\n", "\"Empty\"=hex(1):\n\"Added\"=\"new\"\n");
  EXPECT_EQ(ReadRaw(), EditorBytes(changed));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kQuotedKey, 0, 0, &key), 0);
  // Undoing both changes must give back the first bytes exactly: the added line leaves no gap, and
  // Count is written as the export had it.
  ASSERT_EQ(RegDeleteValueW(key, u"Added"), 0);
  RegCloseKey(key);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, kQuotedKey, u"Count", REG_DWORD, Bytes({42, 0, 0, 0})), 0);
  EXPECT_EQ(ReadRaw(), original);
}

TEST_F(FileTest, StringsThePlainFormCannotHoldAreWrittenAsHex) {
  struct Case {
    std::vector<BYTE> bytes;
    const char* line;
    std::vector<BYTE> readBack = {};  // when not `bytes`
  } cases[] = {
      {StringBytes(u"ok"), "\"s\"=\"ok\""},
      {{}, "\"s\"=hex(1):"},
      {Bytes({'a', 0, 'b'}), "\"s\"=hex(1):61,00,62"},                       // odd size
      // No terminating zero: the desktop editor's import, and so a reading
      // back, ends the text with one.
      {Bytes({'a', 0, 'b', 0}), "\"s\"=hex(1):61,00,62,00", Bytes({'a', 0, 'b', 0, 0, 0})},
      {Bytes({'a', 0, 0, 0, 'b', 0, 0, 0}), "\"s\"=hex(1):61,00,00,00,62,00,00,00"},  // embedded zero
      {StringBytes(u"two\r\nlines"), "\"s\"=hex(1):74,00,77,00,6f,00,0d,00,0a,00,6c,00,69,00,6e,00,65,00,73,00,00,00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MountEditorText("");
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"K", u"s", REG_SZ, c.bytes), 0);
    std::string expected = EditorBytes(std::string("[HKEY_CURRENT_USER\\K]\n") + c.line);
    EXPECT_NE(ReadRaw().find(expected.substr(2)), std::string::npos);
    Remount();
    Stored stored = Query(HKEY_CURRENT_USER, u"K", u"s");
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.bytes, c.readBack.empty() ? c.bytes : c.readBack);
  }
}

TEST_F(FileTest, EightBitFilesKeepTheirHeaderEncodingAndLineEnds) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"REGEDIT4 in Windows-1252, CRLF", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Soft]\r\n\"Name\"=\"caf\xe9\"\r\n\r\n",
       "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Soft]\r\n\"Name\"=\"caf\xe9\"\r\n\"New\"=\"\xfc\"\r\n\r\n"},
      {"UTF-8 with BOM, LF",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Soft]\n\"Name\"=\"caf\xc3\xa9\"\n",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Soft]\n\"Name\"=\"caf\xc3\xa9\"\n"
       "\"New\"=\"\xc3\xbc\"\n"},
  };
  // One text, two encodings: the e-acute is e9 in the first file and c3 a9 in the second, yet both
  // read as the same UTF-16. The u-umlaut then goes out as fc or as c3 bc. The second file has no
  // blank line at its end and gets none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(c.before);
    Remount();
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Soft", u"Name").bytes, StringBytes(u"caf\u00e9"));
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"Soft", u"New", REG_SZ, StringBytes(u"\u00fc")), 0);
    EXPECT_EQ(ReadRaw(), c.after);
  }
}

// Comment and deletion lines stay as they stand; only the changed line changes.
TEST_F(FileTest, CommentsAndDeletionLines) {
  const std::string body =
      "; kept by hand\n"
      "[HKEY_CURRENT_USER\\A]\n"
      "\"Keep\"=\"1\"\n"
      "; about Gone\n"
      "\"Gone\"=\"2\"\n"
      "\"Gone\"=-\n"
      "\n"
      "[HKEY_CURRENT_USER\\A\\B]\n"
      "\"x\"=\"y\"\n"
      "\n"
      "[-HKEY_CURRENT_USER\\A\\B]\n";
  MountEditorText(body);
  // Lines take effect from top to bottom: Gone is set to "2" and then removed by its minus line,
  // and A\B is made with x and then removed by the last section.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"A", u"Keep").bytes, StringBytes(u"1"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"A", u"Gone").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"A\\B", u"x").result, ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"A", u"Keep", REG_SZ, StringBytes(u"2")), 0);
  std::string changed = body;
  // Ten is the length of "Keep"="1" with its quotes.
  changed.replace(changed.find("\"Keep\"=\"1\""), 10, "\"Keep\"=\"2\"");
  EXPECT_EQ(ReadRaw(), EditorBytes("Windows Registry Editor Version 5.00\n\n" + changed));
}

// A value repeated in a later line of its key, spelt otherwise, is one value,
// as the desktop editor's import sets it: it keeps the name it was made with
// and takes the later line's data; a change edits that line alone.
TEST_F(FileTest, TwoSpellingsOfOneValueNameAreOneValue) {
  struct Case {
    const char* first;
    const char* second;
    const char16_t* name;  // the first spelling, as the registry keeps it
  } cases[] = {
      {"\"Keep\"", "\"keep\"", u"Keep"},
      {"\"Say \\\"hi\\\" \\\\\"", "\"SAY \\\"HI\\\" \\\\\"", u"Say \"hi\" \\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string body = std::string("[HKEY_CURRENT_USER\\A]\n") + c.first + "=\"1\"\n\n[HKEY_CURRENT_USER\\A]\n" +
                             c.second + "=hex(12345):ff\n";
    MountEditorText(body);
    Stored stored = Query(HKEY_CURRENT_USER, u"A", c.name);
    EXPECT_EQ(stored.type, 0x12345u);
    EXPECT_EQ(stored.bytes, Bytes({0xff}));
    WCHAR name[32];
    DWORD chars = 32;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"A", 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, chars), c.name);
    EXPECT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"A", c.name, REG_DWORD, Bytes({2, 0, 0, 0})), 0);
    std::string changed = body;
    changed.replace(changed.find(std::string(c.second) + "=hex(12345):ff"), std::string(c.second).size() + 14,
                    std::string(c.first) + "=dword:00000002");
    EXPECT_EQ(ReadRaw(), EditorBytes("Windows Registry Editor Version 5.00\n\n" + changed));
  }
}

// Found by the fuzz target: a key first made by a deeper section keeps that
// spelling; a later section of its own in another spelling must not lend the
// key its line, or the key comes back renamed.
TEST_F(FileTest, KeyImpliedEarlierKeepsItsSpellingWhenWrittenBack) {
  // The first section makes A on the way to B, and the second names the same key as a. Once the
  // last line has deleted B, the only section line left for the key itself is the one spelt a.
  MountEditorText(
      "[HKEY_CURRENT_USER\\A\\B]\n"
      "\"x\"=\"y\"\n"
      "\n"
      "[HKEY_CURRENT_USER\\a]\n"
      "\"Keep\"=\"1\"\n"
      "\n"
      "[-HKEY_CURRENT_USER\\A\\B]\n");
  // An unrelated change, made only to have the file written again.
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"Other", u"v", REG_SZ, StringBytes(u"x")), 0);
  Remount();
  WCHAR name[8];
  // On the way in, the room in the buffer with its terminating zero; on return, the length of the
  // name without it. The comparison below is exact, so a would fail.
  DWORD chars = 8;
  ASSERT_EQ(RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, chars), u"A");
}

// Found by the fuzz target: a file whose last line ends in a lone CR (a line
// break of its own to the desktop editor) keeps that line as it is when
// something is written after it, whether its section keeps its own line or
// is written afresh.
TEST_F(FileTest, LastLineEndingInACarriageReturnStaysReadable) {
  const std::string kFiles[] = {
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"Name\"=\"x\"\r",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A\\B]\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\"Name\"=\"x\"\r",
  };
  for (const std::string& file : kFiles) {
    SCOPED_TRACE(file);
    WriteRaw(file);
    Remount();
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"C", u"v", REG_SZ, StringBytes(u"y")), 0);
    EXPECT_EQ(ReadRaw().rfind(file, 0), 0u) << ReadRaw();
    Remount();
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"A", u"Name").bytes, StringBytes(u"x"));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"v").bytes, StringBytes(u"y"));
  }
}

// What the desktop editor's import refuses, and what no registry could apply.
// Everything else it reads, passing over what it cannot (peer_forms_test.cpp).
TEST_F(FileTest, MalformedFilesAreRefusedWithFileAndLine) {
  const std::string v5 = "Windows Registry Editor Version 5.00\n\n";
  std::string deep = v5 + "[HKEY_CURRENT_USER";
  for (int i = 0; i < 512; ++i) deep += "\\k";
  struct Case {
    const char* name;
    std::string bytes;
    const char* where;
    const char* expected;
  } cases[] = {
      {"bad header", EditorBytes("Windows Registry Editor 4\n"), ":1: ", "header"},
      {"header in lower case", "regedit4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n", ":1: ", "header"},
      {"header after a blank line", EditorBytes("\nWindows Registry Editor Version 5.00\n"), ":1: ", "header"},
      {"no header", EditorBytes("[HKEY_CURRENT_USER\\A]\n"), ":1: ", "header"},
      {"a root deleted", EditorBytes(v5 + "[HKEY_CURRENT_USER\\A]\n[-HKEY_CURRENT_USER]\n"), ":4: ", "root"},
      {"keys too deep", EditorBytes(deep + "]\n"), ":3: ", "512"},
      {"UTF-8 with a byte of another code page",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"caf\xe9\"\n", ":4: ", "UTF-8"},
      {"UTF-8 in an overlong form", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\\xc0\xaf]\n",
       ":3: ", "UTF-8"},
      {"big-endian UTF-16", std::string("\xFE\xFF\0W", 4), ":1: ", "big-endian"},
      {"empty file", "", ":1: ", "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(c.bytes);
    host::registry::Unmount();
    std::string error;
    EXPECT_FALSE(host::registry::Mount(file_, false, error));
    EXPECT_EQ(error.find(file_.string() + c.where), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(host::registry::IsMounted());
    EXPECT_EQ(ReadRaw(), c.bytes);
  }
}

// Where the desktop editor's import stops (here at a deletion under a short
// root name), what follows is out of reach, and a change that would be
// written after it is refused: it would never reach the device.
TEST_F(FileTest, AChangeTheImportWouldNeverReachIsRefused) {
  const std::string body =
      "[HKEY_CURRENT_USER\\A]\n"
      "\"v\"=\"1\"\n"
      "\n"
      "[-HKCU\\Software\\X]\n"
      "[HKEY_CURRENT_USER\\B]\n"
      "\"w\"=\"2\"\n";
  MountEditorText(body);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"B", u"w").result, ERROR_FILE_NOT_FOUND);
  const std::string before = ReadRaw();
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"B", u"w", REG_SZ, StringBytes(u"3")), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"C", u"x", REG_SZ, StringBytes(u"4")), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(ReadRaw(), before);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"C", u"x").result, ERROR_FILE_NOT_FOUND);
  // Before the stop, a change goes where it always would.
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"A", u"v2", REG_SZ, StringBytes(u"5")), ERROR_SUCCESS);
  std::string changed = body;
  changed.replace(changed.find("\"v\"=\"1\"\n"), 8, "\"v\"=\"1\"\n\"v2\"=\"5\"\n");
  EXPECT_EQ(ReadRaw(), EditorBytes("Windows Registry Editor Version 5.00\n\n" + changed));
}

// A file the desktop editor would not import mounts with one line saying so.
TEST_F(FileTest, AFileTheEditorWouldNotImportMountsWithAWarning) {
  WriteRaw("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"1\"\r\n");
  host::registry::Unmount();
  testing::internal::CaptureStderr();
  std::string error;
  const bool mounted = host::registry::Mount(file_, false, error);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mounted) << error;
  EXPECT_EQ(said.rfind(file_.string() + ": ", 0), 0u) << said;
  EXPECT_NE(said.find("does not import"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"A", u"v").bytes, StringBytes(u"1"));
}

TEST_F(FileTest, MissingFile) {
  std::string error;
  // With false a missing file is an error and is not created; with true the same call makes an
  // empty registry.
  EXPECT_FALSE(host::registry::Mount(file_, false, error));
  EXPECT_NE(error.find(file_.string()), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file_));
  error.clear();
  ASSERT_TRUE(host::registry::Mount(file_, true, error)) << error;
  EXPECT_EQ(ReadRaw(), EditorBytes("Windows Registry Editor Version 5.00\n\n"));
}

// Every value written afresh must read back as it was, whatever the reader took in.
TEST_F(FileTest, RewrittenDocumentReadsBackTheSame) {
  using namespace host::registry;
  Document doc;
  std::string error;
  ASSERT_TRUE(Parse(EditorBytes(kEditorExport), "export", doc, error)) << error;
  // Nothing has changed yet, so this shows only that the lines read are given back as they stood.
  EXPECT_EQ(Serialize(doc), EditorBytes(kEditorExport));
  Key* key = doc.roots[kCurrentUser]->FindChild(u"Software")->FindChild(u"Quoted \"Key\"");
  ASSERT_NE(key, nullptr);
  // An empty span cuts the value off from the text it was read from, so Serialize has to build the
  // line from type and bytes. The result must still equal the export, down to where Blob wraps.
  for (Value& value : key->values) value.text = Span();
  EXPECT_EQ(Serialize(doc), EditorBytes(kEditorExport));
}

}  // namespace
}  // namespace regtest
