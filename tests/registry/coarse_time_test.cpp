// A registry kept mounted (as the dialog keeps it) while an editor outside
// changes the file in place without the lock: same inode, same size, and on a
// file system of whole-second times (ext2, FAT) the same time when it edits
// within the second of the last read or write. The next change must keep the
// editor's edit rather than write the old contents back over it.
//
// Here the file's time is put back to what it was after each edit, which is
// what such a file system does by itself, and the store's clock is stopped an
// hour before any of these files was written, so that the edit always falls
// within the grain of the file's time however slowly a loaded disk flushes.
// Run with TMPDIR on a loop-mounted ext2 to see it there unaided.

#include <fcntl.h>
#include <sys/stat.h>

#include "registry_fixture.h"

namespace regtest {
namespace {

std::string Utf16(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

class CoarseTimeTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    struct timespec anHourAgo = {};
    clock_gettime(CLOCK_REALTIME, &anHourAgo);
    anHourAgo.tv_sec -= 3600;
    host::registry::StopClock(&anHourAgo);
  }
  void TearDown() override {
    host::registry::StopClock(nullptr);
    RegistryTest::TearDown();
  }

  // Replaces `from` by `to` (as long) in the file, in place, and gives the
  // file back the time it had.
  void EditInPlace(std::u16string_view from, std::u16string_view to) {
    std::string bytes = ReadRaw();
    size_t at = bytes.find(Utf16(from));
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(from.size(), to.size());
    struct stat before = {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    bytes.replace(at, from.size() * 2, Utf16(to));
    int fd = open(file_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
    struct stat after = {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
  }

  static std::u16string Number(int n) {
    std::u16string text = host::ToUtf16(std::to_string(10000 + n));
    return text.substr(1);
  }
};

// The edit early in the file, or in its last bytes.
TEST_F(CoarseTimeTest, AnEditThatKeepsSizeAndTimeIsNotWrittenOver) {
  for (const std::u16string edited : {u"Outside", u"Last"}) {
    SCOPED_TRACE(host::ToUtf8(edited));
    // Padded so that the file's last 30 bytes, which hold the last value's
    // digits, are past its last whole 32-byte block.
    std::string body;
    for (size_t pad = 0; body.empty() || EditorBytes(body).size() % 32 != 30; ++pad) {
      body = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\App]\n\"Pad\"=\"" + std::string(pad, 'p') +
             "\"\n\"Outside\"=\"0000\"\n\"Mine\"=\"0000\"\n\"Last\"=\"0000\"\n\n";
    }
    WriteRaw(EditorBytes(body));
    Remount();
    const std::u16string quoted = u"\"" + edited + u"\"";
    // After a read alone, then after each of this process's own writes.
    EditInPlace(quoted + u"=\"0000\"", quoted + u"=\"9999\"");
    for (int round = 1; round <= 20; ++round) {
      SCOPED_TRACE(round);
      const std::u16string before = round == 1 ? u"9999" : Number(round - 1);
      ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Mine", REG_SZ, StringBytes(Number(round))), ERROR_SUCCESS);
      EXPECT_NE(ReadRaw().find(Utf16(quoted + u"=\"" + before + u"\"")), std::string::npos)
          << "the editor's edit was written over";
      EditInPlace(quoted + u"=\"" + before + u"\"", quoted + u"=\"" + Number(round) + u"\"");
    }
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Mine", REG_SZ, StringBytes(u"last")), ERROR_SUCCESS);
    Remount();
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", edited.c_str()).bytes, StringBytes(Number(20)));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Mine").bytes, StringBytes(u"last"));
  }
}

// The editor puts back what this process read before its own write: the file
// holds those bytes again, but not what this process last wrote.
TEST_F(CoarseTimeTest, AnEditBackToWhatWasReadIsNotWrittenOver) {
  WriteRaw(EditorBytes("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\App]\n\"Mine\"=\"0000\"\n"
                       "\"Other\"=\"0000\"\n\n"));
  const std::string read = ReadRaw();
  Remount();
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Mine", REG_SZ, StringBytes(u"1111")), ERROR_SUCCESS);
  EditInPlace(u"\"Mine\"=\"1111\"", u"\"Mine\"=\"0000\"");
  ASSERT_EQ(ReadRaw(), read);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Other", REG_SZ, StringBytes(u"2222")), ERROR_SUCCESS);
  EXPECT_NE(ReadRaw().find(Utf16(u"\"Mine\"=\"0000\"")), std::string::npos) << "the editor's edit was written over";
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Mine").bytes, StringBytes(u"0000"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Other").bytes, StringBytes(u"2222"));
}

}  // namespace
}  // namespace regtest
