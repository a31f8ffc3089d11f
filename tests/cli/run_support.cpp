#include "run_support.h"

#include "tests/support/scratch_root.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "base/utf.h"

extern char** environ;

namespace cli_test {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_DATA_HOME="})
      dropped = dropped || entry.rfind(name, 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

struct JsonParser {
  const std::string& s;
  size_t at = 0;

  void Blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  }
  bool Take(char c) {
    Blanks();
    if (at < s.size() && s[at] == c) return ++at, true;
    return false;
  }
  bool Hex(char16_t& unit) {
    if (at + 4 > s.size()) return false;
    unit = static_cast<char16_t>(std::stoul(s.substr(at, 4), nullptr, 16));
    at += 4;
    return true;
  }
  bool String(std::u16string& out) {
    if (!Take('"')) return false;
    std::string run;  // raw UTF-8 between escapes
    auto flush = [&] {
      out += host::ToUtf16(run);
      run.clear();
    };
    while (at < s.size() && s[at] != '"') {
      const unsigned char c = static_cast<unsigned char>(s[at]);
      if (c < 0x20) return false;  // a raw control character is not JSON
      if (c != '\\') {
        run += s[at++];
        continue;
      }
      flush();
      if (++at >= s.size()) return false;
      const char e = s[at++];
      char16_t unit = 0;
      switch (e) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'u':
          if (!Hex(unit)) return false;
          out += unit;
          break;
        default: return false;
      }
    }
    flush();
    return Take('"');
  }
  bool Value(Json& out) {
    Blanks();
    if (at < s.size() && s[at] == '{') return Object(out);
    return String(out.text);
  }
  bool Object(Json& out) {
    if (!Take('{')) return false;
    out.object = true;
    if (Take('}')) return true;
    do {
      std::u16string name;
      if (!String(name) || !Take(':')) return false;
      Json value;
      if (!Value(value)) return false;
      out.members[host::ToUtf8(name)] = std::move(value);
    } while (Take(','));
    return Take('}');
  }
};

}  // namespace

const Json& Json::operator[](const std::string& name) const {
  static const Json none;
  auto it = members.find(name);
  return it == members.end() ? none : it->second;
}

bool ParseJson(const std::string& line, Json& out) {
  JsonParser p{line};
  if (!p.Object(out)) return false;
  p.Blanks();
  return p.at == line.size();
}

Result Quendar(const std::vector<std::string>& args, const std::vector<std::string>& env, bool terminal) {
  const fs::path dir = Scratch("run");
  const fs::path out = dir / "out", err = dir / "err";
  std::vector<std::string> argv = {"quendar"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = Environment(env);
  auto argvp = Pointers(argv), envpp = Pointers(envp);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int master = -1, slave = -1;
  if (terminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "no pseudo-terminal";
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, master);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  Result r;
  if (posix_spawn(&pid, QUENDAR_EXE, &actions, nullptr, argvp.data(), envpp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << QUENDAR_EXE;
    return r;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (terminal) {
    close(slave);
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) r.err.append(buffer, static_cast<size_t>(n));
    close(master);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Bytes(out);
  if (!terminal) r.err = Bytes(err);
  return r;
}

fs::path Scratch(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = test_support::ScratchRoot("quendar-cli-tests") /
                 (std::string(info->test_suite_name()) + "." + info->name()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

fs::path NewImage(const fs::path& dir, const std::string& homeScreen, const std::vector<std::string>& more) {
  fs::remove_all(dir);
  std::vector<std::string> args = {"--new-image", dir.string(), "--home-screen", homeScreen};
  args.insert(args.end(), more.begin(), more.end());
  Result r = Quendar(args);
  EXPECT_EQ(r.code, 0) << r.err;
  return dir;
}

void WriteReg(const fs::path& file, const std::string& utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const std::u16string text = host::ToUtf16(crlf);
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> RegLines(const fs::path& file) {
  const std::string bytes = Bytes(file);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  std::vector<std::string> lines;
  for (const std::string& line : Lines(host::ToUtf8(text)))
    lines.push_back(!line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace cli_test
