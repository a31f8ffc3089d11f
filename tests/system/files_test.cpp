// The device's file services: attributes, folders, delete, move, copy,
// DeleteAndRenameFile and file handles.
#include "device.h"

#include "base/utf.h"

#include <cstring>

namespace {

namespace fs = std::filesystem;

using Files = testdevice::Device;

// The call failed with exactly this error.
#define EXPECT_FAILS(call, error)                                   \
  do {                                                              \
    SetLastError(0xdeadbeef);                                       \
    EXPECT_FALSE(call);                                             \
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(error)) << #call; \
  } while (0)

TEST_F(Files, Attributes) {
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\calc.exe"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"\\windows"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  struct Case {
    const char16_t* path;
    DWORD error;
  } misses[] = {{u"\\Windows\\none", ERROR_FILE_NOT_FOUND},
                {u"\\None\\calc.exe", ERROR_PATH_NOT_FOUND},
                {u"Windows", ERROR_INVALID_NAME}};
  for (const Case& c : misses) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetFileAttributesW(c.path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(Files, FoldersAreMadeAndRemoved) {
  EXPECT_TRUE(CreateDirectoryW(u"\\windows\\New Folder", nullptr));
  EXPECT_TRUE(fs::is_directory(Host("Windows/New Folder")));
  EXPECT_FAILS(CreateDirectoryW(u"\\Windows\\NEW FOLDER", nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_FAILS(CreateDirectoryW(u"\\None\\Sub", nullptr), ERROR_PATH_NOT_FOUND);
  scratch::Write(Host("Windows/New Folder/x"), "x");
  EXPECT_FAILS(RemoveDirectoryW(u"\\Windows\\New Folder"), ERROR_DIR_NOT_EMPTY);
  EXPECT_FAILS(RemoveDirectoryW(u"\\Windows\\calc.exe"), ERROR_DIRECTORY);
  EXPECT_FAILS(RemoveDirectoryW(u"\\"), ERROR_ACCESS_DENIED);
  fs::remove(Host("Windows/New Folder/x"));
  EXPECT_TRUE(RemoveDirectoryW(u"\\Windows\\new folder"));
  EXPECT_FALSE(fs::exists(Host("Windows/New Folder")));
}

TEST_F(Files, Delete) {
  EXPECT_TRUE(DeleteFileW(u"\\WINDOWS\\TASKMGR.EXE"));
  EXPECT_FALSE(fs::exists(Host("Windows/taskmgr.exe")));
  EXPECT_FAILS(DeleteFileW(u"\\Windows\\taskmgr.exe"), ERROR_FILE_NOT_FOUND);
  EXPECT_FAILS(DeleteFileW(u"\\Windows\\cpl"), ERROR_ACCESS_DENIED);
  fs::permissions(Host("Windows/calc.exe"), fs::perms::owner_read);
  EXPECT_FAILS(DeleteFileW(u"\\Windows\\calc.exe"), ERROR_ACCESS_DENIED);  // read-only, for root too
  EXPECT_TRUE(fs::exists(Host("Windows/calc.exe")));
}

TEST_F(Files, MoveNeverReplaces) {
  EXPECT_TRUE(MoveFileW(u"\\My Documents\\a.txt", u"\\Windows\\moved.txt"));
  EXPECT_EQ(scratch::Read(Host("Windows/moved.txt")), "hello");
  EXPECT_FALSE(fs::exists(Host("My Documents/a.txt")));
  EXPECT_FAILS(MoveFileW(u"\\Windows\\moved.txt", u"\\Windows\\calc.exe"), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(scratch::Read(Host("Windows/calc.exe")), "MZcalc");
  EXPECT_FAILS(MoveFileW(u"\\Windows\\gone.txt", u"\\Windows\\x.txt"), ERROR_FILE_NOT_FOUND);
  EXPECT_FAILS(MoveFileW(u"\\Windows\\moved.txt", u"\\None\\x.txt"), ERROR_PATH_NOT_FOUND);
  // Changing only the case of a name renames it.
  EXPECT_TRUE(MoveFileW(u"\\Windows\\moved.txt", u"\\Windows\\MOVED.TXT"));
  EXPECT_TRUE(fs::exists(Host("Windows/MOVED.TXT")));
  EXPECT_FALSE(fs::exists(Host("Windows/moved.txt")));
  EXPECT_TRUE(MoveFileW(u"\\Windows\\cpl", u"\\My Documents\\cpl2"));  // folders move too
  EXPECT_TRUE(fs::is_directory(Host("My Documents/cpl2")));
}

TEST_F(Files, Copy) {
  EXPECT_TRUE(CopyFileW(u"\\Windows\\calc.exe", u"\\My Documents\\calc copy.exe", TRUE));
  EXPECT_EQ(scratch::Read(Host("My Documents/calc copy.exe")), "MZcalc");
  EXPECT_FAILS(CopyFileW(u"\\Windows\\ctlpnl.cpl", u"\\My Documents\\CALC COPY.EXE", TRUE), ERROR_FILE_EXISTS);
  EXPECT_EQ(scratch::Read(Host("My Documents/calc copy.exe")), "MZcalc");
  EXPECT_TRUE(CopyFileW(u"\\Windows\\ctlpnl.cpl", u"\\My Documents\\CALC COPY.EXE", FALSE));
  EXPECT_EQ(scratch::Read(Host("My Documents/calc copy.exe")), "MZcpl");  // the existing name is kept
  EXPECT_FAILS(CopyFileW(u"\\Windows\\none", u"\\My Documents\\x", FALSE), ERROR_FILE_NOT_FOUND);
  EXPECT_FAILS(CopyFileW(u"\\Windows\\cpl", u"\\My Documents\\x", FALSE), ERROR_ACCESS_DENIED);
  EXPECT_FAILS(CopyFileW(u"\\Windows\\calc.exe", u"\\Windows\\calc.exe", FALSE), ERROR_SHARING_VIOLATION);
  fs::permissions(Host("My Documents/b.txt"), fs::perms::owner_read);
  EXPECT_FAILS(CopyFileW(u"\\Windows\\calc.exe", u"\\My Documents\\b.txt", FALSE), ERROR_ACCESS_DENIED);
  EXPECT_EQ(scratch::Read(Host("My Documents/b.txt")), "");
  for (const auto& entry : fs::directory_iterator(Host("My Documents")))
    EXPECT_EQ(entry.path().string().find('~'), std::string::npos) << "temporary left: " << entry.path();
}

TEST_F(Files, DeleteAndRenameFileReplacesTheDestination) {
  scratch::Write(Host("Windows/new.lnk"), "new");
  scratch::Write(Host("Windows/old.lnk"), "old");
  EXPECT_TRUE(DeleteAndRenameFile(u"\\Windows\\OLD.LNK", u"\\windows\\new.lnk"));
  EXPECT_EQ(scratch::Read(Host("Windows/old.lnk")), "new");
  EXPECT_FALSE(fs::exists(Host("Windows/new.lnk")));
  // The destination must exist; so must the source.
  scratch::Write(Host("Windows/new.lnk"), "new");
  EXPECT_FAILS(DeleteAndRenameFile(u"\\Windows\\absent.lnk", u"\\Windows\\new.lnk"), ERROR_FILE_NOT_FOUND);
  EXPECT_FAILS(DeleteAndRenameFile(u"\\Windows\\old.lnk", u"\\Windows\\absent.lnk"), ERROR_FILE_NOT_FOUND);
  EXPECT_FAILS(DeleteAndRenameFile(u"\\Windows\\cpl", u"\\Windows\\new.lnk"), ERROR_ACCESS_DENIED);
  EXPECT_FAILS(DeleteAndRenameFile(u"\\Windows\\old.lnk", u"\\Windows\\OLD.lnk"), ERROR_SHARING_VIOLATION);
  fs::permissions(Host("Windows/old.lnk"), fs::perms::owner_read);
  EXPECT_FAILS(DeleteAndRenameFile(u"\\Windows\\old.lnk", u"\\Windows\\new.lnk"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(scratch::Read(Host("Windows/old.lnk")), "new");
  EXPECT_EQ(scratch::Read(Host("Windows/new.lnk")), "new");
}

TEST_F(Files, HandlesReadAndWrite) {
  SetLastError(0xdeadbeef);
  HANDLE h = CreateFileW(u"\\My Documents\\c.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), 0u);
  DWORD written = 0xdeadbeef;
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  DWORD read = 0xdeadbeef;
  char buffer[16];
  EXPECT_FAILS(ReadFile(h, buffer, sizeof(buffer), &read, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FAILS(CloseHandle(h), ERROR_INVALID_HANDLE);
  EXPECT_FAILS(WriteFile(h, "x", 1, &written, nullptr), ERROR_INVALID_HANDLE);

  EXPECT_EQ(CreateFileW(u"\\My Documents\\C.TXT", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  h = CreateFileW(u"\\My Documents\\C.TXT", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD high = 0xdeadbeef;
  EXPECT_EQ(GetFileSize(h, &high), 6u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_TRUE(ReadFile(h, buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(read, 4u);  // end of file: fewer bytes, still success
  EXPECT_EQ(std::string(buffer, 5), "cdef#");
  EXPECT_TRUE(ReadFile(h, buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(h));

  // CREATE_ALWAYS and OPEN_ALWAYS say when the file was there already.
  h = CreateFileW(u"\\My Documents\\c.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(scratch::Read(Host("My Documents/c.txt")), "");  // truncated

  struct Case {
    const char16_t* path;
    DWORD access, disposition, error;
  } refusals[] = {
      {u"\\My Documents\\none.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {u"\\None\\x.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\cpl", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\My Documents\\c.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {u"\\My Documents\\c.txt", GENERIC_READ, 99, ERROR_INVALID_PARAMETER},
      {u"\\Windows\\*.exe", GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME},
  };
  for (const Case& c : refusals) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(CreateFileW(c.path, c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  fs::permissions(Host("Windows/calc.exe"), fs::perms::owner_read);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileW(u"\\Windows\\calc.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A link planted under the copy's old temporary name points outside: the copy
// neither writes through it nor removes it, and the target becomes a file.
TEST_F(Files, CopyNeverWritesThroughAPlantedLink) {
  const fs::path outside = folder_.path() / "precious.txt";
  scratch::Write(outside, "precious");
  for (const char* name : {"b.txt.copy~", "b.txt.tmp", "b.txt~"})
    fs::create_symlink(outside, Host("My Documents") / name);
  EXPECT_TRUE(CopyFileW(u"\\Windows\\calc.exe", u"\\My Documents\\b.txt", FALSE));
  EXPECT_EQ(scratch::Read(outside), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Host("My Documents/b.txt"))));
  EXPECT_EQ(scratch::Read(Host("My Documents/b.txt")), "MZcalc");
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(Host("My Documents"))) {
    ++entries;
    if (entry.path().filename().string().find('~') == std::string::npos) continue;
    EXPECT_TRUE(entry.is_symlink()) << "temporary left: " << entry.path();
  }
  EXPECT_EQ(entries, 5u);  // a.txt, b.txt and the three links
}

// Links inside the image lead to their file; nothing is made through a link.
TEST_F(Files, HandlesThroughLinksInsideTheImage) {
  fs::create_symlink("../Windows/calc.exe", Host("My Documents/calc.lnk"));
  fs::create_symlink("../Windows/absent.exe", Host("My Documents/dangling"));
  HANDLE h = CreateFileW(u"\\My Documents\\calc.lnk", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(WriteFile(h, "new", 3, nullptr, nullptr));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(scratch::Read(Host("Windows/calc.exe")), "new");
  EXPECT_TRUE(fs::is_symlink(Host("My Documents/calc.lnk")));

  for (DWORD disposition : {CREATE_ALWAYS, OPEN_ALWAYS, CREATE_NEW}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(CreateFileW(u"\\My Documents\\dangling", GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << disposition;
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileW(u"\\My Documents\\dangling", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs::exists(Host("Windows/absent.exe")));
}

// Dangling links planted under a new name, leading inside the image or out of
// it: no call makes anything at their ends.
TEST_F(Files, NothingIsMadeThroughADanglingLink) {
  const fs::path outside = folder_.path() / "outside";
  fs::create_symlink(outside, Host("My Documents/out"));
  fs::create_symlink("../Windows/inside", Host("My Documents/in"));
  for (const char16_t* name : {u"\\My Documents\\out", u"\\My Documents\\in"}) {
    SCOPED_TRACE(host::ToUtf8(name));
    EXPECT_FALSE(CreateDirectoryW(name, nullptr));
    EXPECT_FALSE(MoveFileW(u"\\My Documents\\a.txt", name));
    EXPECT_FALSE(CopyFileW(u"\\My Documents\\a.txt", name, TRUE));
    EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  }
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(Host("Windows/inside")));
  EXPECT_EQ(scratch::Read(Host("My Documents/a.txt")), "hello");
}

// A FIFO is no file: opening or copying it fails at once instead of waiting
// for a writer that never comes.
TEST_F(Files, AFifoIsRefusedWithoutWaiting) {
  const fs::path fifo = Host("My Documents/pipe");
  scratch::MakeFifo(fifo);
  struct Case {
    const char* name;
    BOOL (*call)();
  } cases[] = {
      {"open",
       [] {
         HANDLE h = CreateFileW(u"\\My Documents\\pipe", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return static_cast<BOOL>(h != INVALID_HANDLE_VALUE);
       }},
      {"open always",
       [] {
         HANDLE h = CreateFileW(u"\\My Documents\\pipe", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return static_cast<BOOL>(h != INVALID_HANDLE_VALUE);
       }},
      {"copy", [] { return CopyFileW(u"\\My Documents\\pipe", u"\\My Documents\\copy", FALSE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BOOL result = TRUE;
    DWORD error = 0;
    EXPECT_TRUE(scratch::ReturnsInTime(
        [&] {
          SetLastError(0xdeadbeef);
          result = c.call();
          error = GetLastError();
        },
        [&] { scratch::ReleaseFifo(fifo); }));
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_FALSE(fs::exists(Host("My Documents/copy")));
}

}  // namespace
