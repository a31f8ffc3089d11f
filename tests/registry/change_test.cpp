// Several calls made as one change of the file (BeginChange .. EndChange):
// another process sees all of them or none, two such changes never mix, a
// failed call fails alone, and a failed save or a DiscardChange takes the
// whole change back. The reads of one reading (BeginRead .. EndRead) see one
// version of the file.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <functional>

#include "registry/reg_document.h"
#include "registry_fixture.h"
#include "tests/support/blocked_child.h"

namespace regtest {
namespace {

namespace reg = host::registry;

constexpr char kBody[] =
    "[HKEY_CURRENT_USER\\App]\n"
    "\"Label\"=\"old\"\n"
    "\"Target\"=\"old\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\App\\Sub]\n"
    "\"Deep\"=dword:00000001\n"
    "\n";

class ChangeTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    MountEditorText(kBody);
    original_ = ReadRaw();
  }
  void TearDown() override {
    reg::FailChangeEnd(0);
    reg::DiscardChange();
    RegistryTest::TearDown();
  }

  static LONG SetText(const char16_t* name, const std::u16string& text) {
    return Set(HKEY_CURRENT_USER, u"App", name, REG_SZ, StringBytes(text));
  }
  static std::u16string Text(const char16_t* name) {
    Stored stored = Query(HKEY_CURRENT_USER, u"App", name);
    if (stored.result != ERROR_SUCCESS || stored.bytes.size() < 2) return u"?";
    return std::u16string(reinterpret_cast<const char16_t*>(stored.bytes.data()), stored.bytes.size() / 2 - 1);
  }
  uint64_t Generation() const {
    std::ifstream in(dir_ / "registry.reg.lock");
    uint64_t value = 0;
    in >> value;
    return value;
  }

  // In a child process with a registry of its own on the same file.
  int InChild(const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
      reg::Unmount();
      std::string error;
      if (!reg::Mount(file_, false, error)) _exit(100);
      _exit(body());
    }
    return child;
  }
  static int Wait(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string original_;
};

TEST_F(ChangeTest, ReachesTheFileInOneSaveWhenItEnds) {
  ASSERT_EQ(SetText(u"Label", u"first"), ERROR_SUCCESS);
  const uint64_t before = Generation();
  const std::string stored = ReadRaw();
  reg::BeginChange();
  ASSERT_EQ(SetText(u"Label", u"new"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"Target", u"new"), ERROR_SUCCESS);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App\\Made", u"", REG_SZ, StringBytes(u"x")), ERROR_SUCCESS);
  // Seen inside the change; not yet in the file, where the lock keeps others out.
  EXPECT_EQ(Text(u"Label"), u"new");
  EXPECT_EQ(ReadRaw(), stored);
  // What another process sees is the file: each version of it, parsed on its own.
  pid_t reader = InChild([] { return Text(u"Label") == u"new" && Text(u"Target") == u"new" ? 0 : 1; });
  usleep(50'000);
  int status = 0;
  EXPECT_EQ(waitpid(reader, &status, WNOHANG), 0) << "read while the change was open";
  EXPECT_EQ(reg::EndChange(), ERROR_SUCCESS);
  EXPECT_EQ(Wait(reader), 0);
  EXPECT_EQ(Generation(), before + 1) << "one save for the whole change";
  Remount();
  EXPECT_EQ(Text(u"Label"), u"new");
  EXPECT_EQ(Text(u"Target"), u"new");
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App\\Made", u"").result, ERROR_SUCCESS);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>());
}

TEST_F(ChangeTest, AFailedCallFailsAloneAndTheRestIsStored) {
  struct Case {
    const char* name;
    std::function<void()> arm;
    LONG error;
  } cases[] = {
      {"full disk", [] { reg::FailMutation(1); }, ERROR_DISK_FULL},
      {"failure before the rename", [] { reg::FailBeforeRename(1); }, ERROR_WRITE_FAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reg::BeginChange();
    ASSERT_EQ(SetText(u"Label", host::ToUtf16(c.name)), ERROR_SUCCESS);
    c.arm();
    EXPECT_EQ(SetText(u"Target", host::ToUtf16(c.name)), c.error);
    EXPECT_EQ(Text(u"Target"), u"old");
    EXPECT_EQ(SetText(u"Other", u"after"), ERROR_SUCCESS);
    EXPECT_EQ(reg::EndChange(), ERROR_SUCCESS);
    Remount();
    EXPECT_EQ(Text(u"Label"), host::ToUtf16(c.name));
    EXPECT_EQ(Text(u"Target"), u"old");
    EXPECT_EQ(Text(u"Other"), u"after");
    EXPECT_EQ(StrayFiles(), std::vector<std::string>());
  }
}

// The save at the end fails: EndChange says so, and memory, file and handles
// are as before the change, for every kind of call made in it.
TEST_F(ChangeTest, AFailedSaveTakesTheWholeChangeBack) {
  HKEY sub = nullptr, app = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"App\\Sub", 0, 0, &sub), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"App", 0, 0, &app), ERROR_SUCCESS);
  reg::BeginChange();
  ASSERT_EQ(SetText(u"Label", u"new"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"Added", u"new"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(app, u"Target"), ERROR_SUCCESS);
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"New\\Deeper", 0, nullptr, 0, 0, nullptr, &made, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"App\\Sub"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(u"Label", u"newer"), ERROR_SUCCESS);
  reg::FailChangeEnd(1);
  EXPECT_EQ(reg::EndChange(), ERROR_WRITE_FAULT);

  EXPECT_EQ(Text(u"Label"), u"old");
  EXPECT_EQ(Text(u"Target"), u"old");
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Added").result, ERROR_FILE_NOT_FOUND);
  HKEY probe = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"New", 0, 0, &probe), ERROR_FILE_NOT_FOUND);
  DWORD size = kSentinel;
  EXPECT_EQ(RegQueryValueExW(made, u"", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(size, kSentinel);
  // The handle into the key deleted and put back works again.
  size = sizeof(DWORD);
  DWORD deep = kSentinel;
  EXPECT_EQ(RegQueryValueExW(sub, u"Deep", nullptr, nullptr, reinterpret_cast<BYTE*>(&deep), &size), ERROR_SUCCESS);
  EXPECT_EQ(deep, 1u);
  EXPECT_EQ(ReadRaw(), original_);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>());
  for (HKEY key : {sub, app, made}) RegCloseKey(key);

  // The lock was let go: another process changes the file, and this one's
  // next change goes through on top of it.
  EXPECT_EQ(Wait(InChild([] { return SetText(u"Target", u"child") == ERROR_SUCCESS ? 0 : 1; })), 0);
  reg::BeginChange();
  EXPECT_EQ(SetText(u"Label", u"later"), ERROR_SUCCESS);
  EXPECT_EQ(reg::EndChange(), ERROR_SUCCESS);
  Remount();
  EXPECT_EQ(Text(u"Label"), u"later");
  EXPECT_EQ(Text(u"Target"), u"child");
}

// Two processes each make changes of a label and a target with one number,
// while a third reads: every version of the file it reads, and the one left
// at the end, has a pair from one writer and one round.
TEST_F(ChangeTest, TwoProcessesRacingNeverMixAndAReaderSeesWholeChanges) {
  constexpr int kRounds = 150;
  std::vector<pid_t> writers;
  for (char16_t who : {u'A', u'B'}) {
    writers.push_back(InChild([who] {
      for (int n = 0; n < kRounds; ++n) {
        const std::u16string text = std::u16string(1, who) + host::ToUtf16(std::to_string(n));
        reg::BeginChange();
        bool ok = SetText(u"Label", text) == ERROR_SUCCESS && SetText(u"Target", text) == ERROR_SUCCESS;
        if (reg::EndChange() != ERROR_SUCCESS || !ok) return 1;
      }
      return 0;
    }));
  }
  // What another process sees is the file: each version of it, parsed on its own.
  pid_t reader = InChild([this] {
    int mixed = 0;
    for (int i = 0; i < 400; ++i) {
      reg::Document doc;
      std::string error;
      if (!reg::Parse(ReadRaw(), "snapshot", doc, error)) return 2;
      reg::Key* app = doc.roots[reg::kCurrentUser]->FindChild(u"App");
      const reg::Value* label = app != nullptr ? app->FindValue(u"Label") : nullptr;
      const reg::Value* target = app != nullptr ? app->FindValue(u"Target") : nullptr;
      if (label == nullptr || target == nullptr) return 3;
      if (label->data != target->data) ++mixed;
    }
    return mixed == 0 ? 0 : 1;
  });
  for (pid_t writer : writers) EXPECT_EQ(Wait(writer), 0);
  EXPECT_EQ(Wait(reader), 0);
  Remount();
  EXPECT_EQ(Text(u"Label"), Text(u"Target"));
  EXPECT_NE(Text(u"Label"), u"old");
}

TEST_F(ChangeTest, AReadingSeesTheFileAsItsFirstReadFoundIt) {
  auto changeInChild = [this](const std::u16string& text) {
    return Wait(InChild([text] {
      reg::BeginChange();
      bool ok = SetText(u"Label", text) == ERROR_SUCCESS && SetText(u"Target", text) == ERROR_SUCCESS;
      return reg::EndChange() == ERROR_SUCCESS && ok ? 0 : 1;
    }));
  };
  reg::BeginRead();
  reg::BeginRead();  // nested: only the outermost ends the reading
  EXPECT_EQ(Text(u"Label"), u"old");
  ASSERT_EQ(changeInChild(u"new"), 0);
  EXPECT_EQ(Text(u"Target"), u"old");
  reg::EndRead();
  EXPECT_EQ(Text(u"Target"), u"old");
  reg::EndRead();
  EXPECT_EQ(Text(u"Label"), u"new");
  EXPECT_EQ(Text(u"Target"), u"new");

  // Outside a reading each call sees the file as it is then; a write inside
  // one still takes the file as it is, and what it leaves is what the reading
  // sees from then on.
  ASSERT_EQ(changeInChild(u"newer"), 0);
  EXPECT_EQ(Text(u"Label"), u"newer");
  reg::BeginRead();
  EXPECT_EQ(Text(u"Label"), u"newer");
  ASSERT_EQ(changeInChild(u"newest"), 0);
  ASSERT_EQ(SetText(u"Label", u"mine"), ERROR_SUCCESS);
  EXPECT_EQ(Text(u"Label"), u"mine");
  EXPECT_EQ(Text(u"Target"), u"newest");
  reg::EndRead();
  Remount();
  EXPECT_EQ(Text(u"Label"), u"mine");
  EXPECT_EQ(Text(u"Target"), u"newest");

  // An unmount ends a reading left open: the file mounted next follows its
  // changes, and the late EndRead changes nothing.
  reg::BeginRead();
  EXPECT_EQ(Text(u"Label"), u"mine");
  Remount();
  EXPECT_EQ(Text(u"Label"), u"mine");
  ASSERT_EQ(changeInChild(u"last"), 0);
  EXPECT_EQ(Text(u"Label"), u"last");
  reg::EndRead();
  ASSERT_EQ(changeInChild(u"after"), 0);
  EXPECT_EQ(Text(u"Label"), u"after");
}

// Another process deletes the key at the exact point between a change's open
// of it and its first write, or reads the values there: the open holds the
// file for the change already, so the deletion comes after the whole change,
// never between its calls, and the change never fails for a key deleted under
// it (ERROR_KEY_DELETED) nor makes the key again without what the deletion
// took.
TEST_F(ChangeTest, EveryCallOfAChangeHoldsTheFileFromItsFirstOpenOn) {
  struct Case {
    const char* name;
    std::function<LONG(HKEY*)> open;
  } cases[] = {
      {"RegOpenKeyExW", [](HKEY* key) { return RegOpenKeyExW(HKEY_CURRENT_USER, u"App", 0, 0, key); }},
      {"RegCreateKeyExW of a key that is there",
       [](HKEY* key) {
         return RegCreateKeyExW(HKEY_CURRENT_USER, u"App", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountEditorText(kBody);
    reg::BeginChange();
    HKEY key = nullptr;
    ASSERT_EQ(c.open(&key), ERROR_SUCCESS);
    pid_t deleter = InChild([] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"App") == ERROR_SUCCESS ? 0 : 1; });
    const test_support::ChildState state = test_support::WaitUntilEndedOrBlocked(deleter);
    EXPECT_EQ(state, test_support::ChildState::kWaitingForALock) << "deleted between the open and the write";
    const std::vector<BYTE> label = StringBytes(u"new");
    EXPECT_EQ(RegSetValueExW(key, u"Label", 0, REG_SZ, label.data(), static_cast<DWORD>(label.size())), ERROR_SUCCESS);
    EXPECT_EQ(SetText(u"Target", u"new"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(reg::EndChange(), ERROR_SUCCESS);
    if (state == test_support::ChildState::kWaitingForALock) {
      EXPECT_EQ(Wait(deleter), 0);
    }
    // The deletion came after the change: the key is gone whole.
    Remount();
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"App", 0, 0, &probe), ERROR_FILE_NOT_FOUND);
  }
}

// A real full disk inside a change (a file-size limit, which holds for root
// too): the call that would take the file past it fails at once, the calls
// before and after it that fit are stored when the change ends, and a limit
// just above the file's size does not fail a small call for the room a large
// change would reserve ahead.
TEST_F(ChangeTest, AFullDiskFailsTheCallThatMetItAndTheRestOfTheChangeIsStored) {
  const pid_t child = InChild([this] {
    signal(SIGXFSZ, SIG_DFL);  // the default ends the process, which a write must not do
    const rlim_t size = static_cast<rlim_t>(original_.size() + 200);
    rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    reg::BeginChange();
    if (SetText(u"Label", u"new") != ERROR_SUCCESS) return 11;
    if (Set(HKEY_CURRENT_USER, u"App", u"Big", REG_BINARY, std::vector<BYTE>(4096, 0xAB)) != ERROR_DISK_FULL)
      return 12;
    if (Set(HKEY_CURRENT_USER, u"App\\Made", u"", REG_SZ, StringBytes(std::u16string(2000, u'x'))) !=
        ERROR_DISK_FULL)
      return 13;
    if (SetText(u"Target", u"new") != ERROR_SUCCESS) return 14;
    return reg::EndChange() == ERROR_SUCCESS ? 0 : 15;
  });
  EXPECT_EQ(Wait(child), 0);
  Remount();
  EXPECT_EQ(Text(u"Label"), u"new");
  EXPECT_EQ(Text(u"Target"), u"new");
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Big").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App\\Made", u"").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>());
}

TEST_F(ChangeTest, OneChangeOfSeveralCallsIsWrittenOnceOrNotAtAll) {
  // Ended: nothing reaches the file before the end, then all of it; a change
  // nested inside ends with the outer one.
  reg::BeginChange();
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"one")), ERROR_SUCCESS);
  reg::BeginChange();
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"App"), ERROR_SUCCESS);
  EXPECT_EQ(reg::EndChange(), ERROR_SUCCESS);
  EXPECT_EQ(ReadRaw(), original_);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"Next", u"Label", REG_SZ, StringBytes(u"two")), ERROR_SUCCESS);
  EXPECT_EQ(ReadRaw(), original_);
  EXPECT_EQ(reg::EndChange(), ERROR_SUCCESS);
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Next", u"Label").bytes, StringBytes(u"two"));
  const std::string committed = ReadRaw();

  // Discarded, also from inside a nested change, or failing at its one save:
  // memory and file as they were.
  for (int how : {0, 1, 2}) {
    SCOPED_TRACE(how == 0 ? "discarded" : how == 1 ? "discarded nested" : "failed save");
    reg::BeginChange();
    if (how == 1) reg::BeginChange();
    EXPECT_EQ(Set(HKEY_CURRENT_USER, u"Next", u"Label", REG_SZ, StringBytes(u"three")), ERROR_SUCCESS);
    EXPECT_EQ(Set(HKEY_CURRENT_USER, u"More", u"X", REG_DWORD, Bytes({1, 0, 0, 0})), ERROR_SUCCESS);
    if (how == 2) {
      reg::FailChangeEnd(1);
      EXPECT_EQ(reg::EndChange(), ERROR_WRITE_FAULT);
    } else {
      reg::DiscardChange();
    }
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Next", u"Label").bytes, StringBytes(u"two"));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"More", u"X").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadRaw(), committed);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>());
  }
  // Nothing is left open: the next call is durable by itself.
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"Next", u"Label", REG_SZ, StringBytes(u"four")), ERROR_SUCCESS);
  EXPECT_NE(ReadRaw(), committed);
}

}  // namespace
}  // namespace regtest
