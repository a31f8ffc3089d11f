#include "cli/command_line.h"

#include <limits.h>

#include <algorithm>
#include <limits>

#include "base/utf.h"
#include "cli/console.h"
#include "cli/text.h"
#include "installer/host_installer.h"

namespace cli {
namespace {

// The command as its words give it so far.
struct Parse {
  Command command;
  std::string verbName;  // "softkeys set"
  // The words that are no option, and the files --registry names, in the
  // order given: the command's own words come first, the files after them.
  struct Operand {
    std::string word;
    bool file;
  };
  std::vector<Operand> operands;
  std::vector<std::string_view> given;  // the options seen
  bool hasLabel = false, hasTarget = false, hasImage = false;
};

// ---- The commands ----

struct VerbName {
  std::string_view group, word;
  Verb verb;
};

const VerbName kVerbs[] = {
    {"softkeys", "show", Verb::Show},         {"softkeys", "set", Verb::Set},
    {"softkeys", "reset", Verb::Reset},       {"shortcut", "add", Verb::ShortcutAdd},
    {"shortcut", "list", Verb::ShortcutList}, {"softkeys", "package", Verb::Package},
    {"package", "show", Verb::PackageShow},   {"package", "install", Verb::PackageInstall},
};

// The command the first two words name.
bool ParseVerb(std::span<const std::string> words, Parse& parse, std::string& error) {
  if (words.empty()) {
    error = "no command given";
    return false;
  }
  const bool known = std::any_of(std::begin(kVerbs), std::end(kVerbs), [&](const VerbName& v) { return v.group == words[0]; });
  if (!known) {
    error = "unknown command '" + Shortened(words[0]) + "'";
    return false;
  }
  if (words.size() < 2) {
    error = "'" + words[0] + "' needs a command after it";
    return false;
  }
  for (const VerbName& v : kVerbs) {
    if (v.group == words[0] && v.word == words[1]) {
      parse.command.verb = v.verb;
      parse.verbName = words[0] + " " + words[1];
      return true;
    }
  }
  error = "unknown command '" + words[0] + " " + Shortened(words[1]) + "'";
  return false;
}

// Which commands take their registry files as plain words too, and how many.
bool TakesFiles(Verb v) { return v == Verb::Show || v == Verb::Set || v == Verb::Reset || v == Verb::Package; }
bool TakesOneFile(Verb v) { return v == Verb::Package; }
// How many words of its own a command takes before its files.
size_t OwnWords(Verb v) {
  return v == Verb::Set || v == Verb::ShortcutAdd || v == Verb::PackageShow || v == Verb::PackageInstall ? 1 : 0;
}

// ---- The options ----

bool OnStore(Verb v) { return TakesFiles(v); }
bool OnAnyImage(Verb v) { return v != Verb::Help && v != Verb::PackageShow; }
bool OnShow(Verb v) { return v == Verb::Show || v == Verb::PackageShow; }
bool OnPackage(Verb v) { return v == Verb::Package; }
bool OnSet(Verb v) { return v == Verb::Set; }
bool OnAdd(Verb v) { return v == Verb::ShortcutAdd; }

// What an option's value is: none, a host path (bytes, not empty), a text
// (UTF-8, may be empty), a device folder (UTF-8, not empty) or a count.
enum class Value { None, Path, Text, DeviceFolder, Count };

// An option's value once checked for its kind.
struct Given {
  std::string bytes;
  std::u16string text;
  unsigned count = 0;
};

struct OptionRule {
  std::string_view name;
  Value value;
  bool repeatable;
  bool (*allowed)(Verb);
  void (*store)(Parse&, Given&&);
};

const OptionRule kOptions[] = {
    {"--image", Value::Path, false, OnAnyImage,
     [](Parse& p, Given&& v) { p.command.image = std::move(v.bytes), p.hasImage = true; }},
    {"--registry", Value::Path, true, OnStore, [](Parse& p, Given&& v) { p.operands.push_back({std::move(v.bytes), true}); }},
    {"--json", Value::None, false, OnShow, [](Parse& p, Given&&) { p.command.json = true; }},
    {"--label", Value::Text, false, OnSet, [](Parse& p, Given&& v) { p.command.label = std::move(v.text), p.hasLabel = true; }},
    {"--target", Value::Text, false, OnSet,
     [](Parse& p, Given&& v) { p.command.target = std::move(v.text), p.hasTarget = true; }},
    {"--folder", Value::DeviceFolder, false, OnAdd, [](Parse& p, Given&& v) { p.command.folder = std::move(v.text); }},
    {"--replace", Value::None, false, OnAdd, [](Parse& p, Given&&) { p.command.replace = true; }},
    {"--jobs", Value::Count, false, OnStore, [](Parse& p, Given&& v) { p.command.jobs = v.count; }},
    {"--output", Value::Path, false, OnPackage, [](Parse& p, Given&& v) { p.command.output = std::move(v.bytes); }},
    {"--reset", Value::None, false, OnPackage, [](Parse& p, Given&&) { p.command.reset = true; }},
};

const OptionRule* FindOption(std::string_view name) {
  for (const OptionRule& rule : kOptions)
    if (rule.name == name) return &rule;
  return nullptr;
}

// No file or folder has a name that long: a slip, and one that would fill
// every later line with it.
constexpr size_t kLongestPath = PATH_MAX - 1;
constexpr size_t kLongestDeviceFolder = 259;  // MAX_PATH - 1

// A whole decimal number from 1 up: no sign, no blanks.
bool ParseCount(std::string_view text, unsigned& out) {
  unsigned long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > std::numeric_limits<unsigned>::max()) return false;
  }
  if (text.empty() || n == 0) return false;
  out = static_cast<unsigned>(n);
  return true;
}

// Checks `value` for the option's kind of value.
bool CheckValue(const OptionRule& rule, std::string_view value, Given& out, std::string& error) {
  const std::string name(rule.name);
  switch (rule.value) {
    case Value::None: return true;
    case Value::Path:
      if (value.empty()) break;
      if (value.size() > kLongestPath) {
        error = "option " + name + " wants a path of at most " + std::to_string(kLongestPath) + " bytes, not '" +
                Shortened(value) + "'";
        return false;
      }
      out.bytes = value;
      return true;
    case Value::Text:
    case Value::DeviceFolder:
      // Label and target may be empty: that is the refusal Apply makes, not a
      // bad command line. A folder may not.
      if (!DecodeUtf8(value, out.text)) {
        error = "option " + name + " wants UTF-8 text, not '" + Shortened(value) + "'";
        return false;
      }
      if (rule.value == Value::Text) return true;
      if (value.empty()) break;
      if (out.text.size() > kLongestDeviceFolder) {
        error = "option " + name + " wants a path of at most " + std::to_string(kLongestDeviceFolder) +
                " characters, not '" + Shortened(value) + "'";
        return false;
      }
      return true;
    case Value::Count:
      if (ParseCount(value, out.count)) return true;
      error = "option " + name + " needs a whole number from 1 to " +
              std::to_string(std::numeric_limits<unsigned>::max()) + ", not '" + Shortened(value) + "'";
      return false;
  }
  error = "option " + name + " needs a value";
  return false;
}

// The option at words[i], with its value: the rest of the word after '=', or
// the next word, which then is taken too.
bool ParseOption(std::span<const std::string> words, size_t& i, Parse& parse, std::string& error) {
  const std::string& word = words[i];
  const size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  const OptionRule* rule = FindOption(name);
  if (rule == nullptr) {
    error = "unknown option '" + Shortened(name) + "'";
    return false;
  }
  if (!rule->allowed(parse.command.verb)) {
    error = "option " + name + " does not go with '" + parse.verbName + "'";
    return false;
  }
  std::string_view value;
  if (rule->value == Value::None) {
    if (eq != std::string::npos) {
      error = "option " + name + " takes no value";
      return false;
    }
  } else if (eq != std::string::npos) {
    value = std::string_view(word).substr(eq + 1);
  } else if (i + 1 < words.size()) {
    value = words[++i];
  } else {
    error = "option " + name + " needs a value";
    return false;
  }
  if (!rule->repeatable && std::find(parse.given.begin(), parse.given.end(), rule->name) != parse.given.end()) {
    error = "option " + name + " given twice";
    return false;
  }
  parse.given.push_back(rule->name);
  Given given;
  if (!CheckValue(*rule, value, given, error)) return false;
  rule->store(parse, std::move(given));
  return true;
}

bool IsOption(std::string_view word) { return word.size() >= 3 && word.compare(0, 2, "--") == 0; }

// ---- What the words make together ----

// The command's own words (left or right, a catalogue name, a package) from
// the front of the operands; the rest are registry files.
bool TakeOperands(Parse& parse, std::string& error) {
  Command& c = parse.command;
  const size_t own = OwnWords(c.verb);
  std::vector<std::string> words;
  for (auto& operand : parse.operands) {
    if (!operand.file && words.size() < own) words.push_back(std::move(operand.word));
    else c.registries.push_back(std::move(operand.word));
  }
  if (words.size() < own) {
    error = "'" + parse.verbName + "' needs " +
            (c.verb == Verb::Set ? "left or right" : c.verb == Verb::ShortcutAdd ? "a catalogue name" : "a package FILE");
    return false;
  }
  if (!TakesFiles(c.verb) && !c.registries.empty()) {
    error = "unexpected argument '" + Shortened(c.registries.front()) + "'";
    return false;
  }
  for (const std::string& file : c.registries) {
    if (file.empty()) {
      error = "'" + parse.verbName + "' got an empty FILE name";
      return false;
    }
    if (file.size() > kLongestPath) {
      error = "'" + parse.verbName + "' wants a path of at most " + std::to_string(kLongestPath) + " bytes, not '" +
              Shortened(file) + "'";
      return false;
    }
  }
  if (own == 0) return true;
  switch (c.verb) {
    case Verb::Set:
      if (words[0] == "left") c.side = Side::Left;
      else if (words[0] == "right") c.side = Side::Right;
      else {
        error = "'" + parse.verbName + "' needs left or right, not '" + Shortened(words[0]) + "'";
        return false;
      }
      return true;
    case Verb::ShortcutAdd:
      if (!DecodeUtf8(words[0], c.name)) {
        error = "'" + parse.verbName + "' wants a catalogue name in UTF-8, not '" + Shortened(words[0]) + "'";
        return false;
      }
      return true;
    default:
      if (words[0].empty()) {
        error = "'" + parse.verbName + "' needs a package FILE, not an empty name";
        return false;
      }
      if (words[0].size() > kLongestPath) {
        error = "'" + parse.verbName + "' wants a path of at most " + std::to_string(kLongestPath) + " bytes, not '" +
                Shortened(words[0]) + "'";
        return false;
      }
      c.file = std::move(words[0]);
      return true;
  }
}

// What the command needs besides its words, and what cannot go together.
bool CheckCombination(const Parse& parse, std::string& error) {
  const Command& c = parse.command;
  if (parse.hasImage && !c.registries.empty()) {
    error = "--image and registry files cannot be used together";
    return false;
  }
  if (c.verb == Verb::Set && (!parse.hasLabel || !parse.hasTarget)) {
    error = "'" + parse.verbName + "' needs " + (parse.hasLabel ? "--target PATH" : "--label TEXT");
    return false;
  }
  if (TakesOneFile(c.verb) && c.registries.size() > 1) {
    error = "'" + parse.verbName + "' takes one registry FILE";
    return false;
  }
  if (c.verb == Verb::Package) {
    if (c.output.empty()) {
      error = "'" + parse.verbName + "' needs --output FILE";
      return false;
    }
    if (!host::installer::IsPackageName(PathText(c.output))) {
      error = "the package '" + Shortened(c.output) + "' must end in .cab, .cpf or .xml";
      return false;
    }
  }
  return true;
}

bool IsHelp(std::string_view word) { return word.substr(0, word.find('=')) == "--help"; }

}  // namespace

bool ParseCommand(std::span<const std::string> words, Command& out, std::string& error) {
  const Command help;
  if (!words.empty() && (words[0] == "--help" || words[0] == "help")) {
    out = help;
    return true;
  }
  Parse parse;
  if (!ParseVerb(words, parse, error)) return false;
  for (size_t i = 2; i < words.size(); ++i) {
    if (IsOption(words[i]) && IsHelp(words[i])) {
      out = help;
      return true;
    }
    if (!IsOption(words[i])) {
      parse.operands.push_back({words[i], false});
    } else if (!ParseOption(words, i, parse, error)) {
      return false;
    }
  }
  if (!TakeOperands(parse, error) || !CheckCombination(parse, error)) return false;
  out = std::move(parse.command);
  return true;
}

std::vector<std::string> ArgumentsFor(const Command& command, const std::string& registry) {
  std::vector<std::string> args;
  switch (command.verb) {
    case Verb::Show: args = {"softkeys", "show"}; break;
    case Verb::Set:
      args = {"softkeys", "set", command.side == Side::Left ? "left" : "right", "--label=" + host::ToUtf8(command.label),
              "--target=" + host::ToUtf8(command.target)};
      break;
    case Verb::Reset: args = {"softkeys", "reset"}; break;
    default: break;  // only the store's commands take several registry files
  }
  if (command.json) args.push_back("--json");
  args.push_back("--registry=" + registry);
  return args;
}

std::string UsageText(std::string_view exeName) {
  const std::string n(exeName);
  const std::string pad(n.size(), ' ');
  // Every description starts at one column, which the manual page's
  // paragraphs are made from.
  return "Commands:\n"
         "  " + n + " softkeys show    [--image DIR | FILE ...] [--json] [--jobs N]\n"
         "  " + n + " softkeys set     left|right --label TEXT --target PATH\n"
         "  " + pad + "                  [--image DIR | FILE ...] [--jobs N]\n"
         "  " + n + " softkeys reset   [--image DIR | FILE ...] [--jobs N]\n"
         "  " + n + " softkeys package --output FILE [--reset] [--image DIR | FILE]\n"
         "  " + n + " shortcut add     NAME [--image DIR] [--folder DEVICE-FOLDER] [--replace]\n"
         "  " + n + " shortcut list    [--image DIR]\n"
         "  " + n + " package show     FILE [--json]\n"
         "  " + n + " package install  FILE [--image DIR]\n"
         "\n"
         "They do the dialog's work without a screen, on the default image (the one\n"
         "the dialog uses), on the image in DIR, or on exported registry files alone.\n"
         "\n"
         "  softkeys show     the detected home screen (today, touchflo or touchflo3d)\n"
         "                    and both softkeys' labels and targets, as the dialog shows\n"
         "                    them; control characters are written \\uXXXX. With --json,\n"
         "                    one object per file and line, in UTF-8: {\"file\": \"...\",\n"
         "                    \"home_screen\": \"today\", \"left\": {\"label\": \"...\",\n"
         "                    \"target\": \"...\"}, \"right\": {...}} (file: the registry\n"
         "                    file as given, or the image's registry.reg; control\n"
         "                    characters and lone surrogates are written \\uXXXX, and a\n"
         "                    byte of a file name that is not UTF-8 as \\udc80 to \\udcff).\n"
         "                    A file that fails prints no object.\n"
         "  softkeys set      stores one softkey's label and target as Apply does: an\n"
         "                    empty label or target is refused, both values are written,\n"
         "                    the home screen is refreshed, and the dialog's text says\n"
         "                    how it went; on the Today screen a second line says that a\n"
         "                    soft reset activates the change.\n"
         "  softkeys reset    returns both softkeys to the home screen's defaults as\n"
         "                    Reset does, without asking and without restarting the\n"
         "                    device; on the Today screen a second line says that a soft\n"
         "                    reset activates the change. Softkeys already at their\n"
         "                    defaults are no failure: a line says so.\n"
         "  softkeys package  a provisioning package that sets on a device what Apply of\n"
         "                    each softkey would write here, with the labels and targets\n"
         "                    held now (with --reset: what Reset would do). FILE ending\n"
         "                    in .cab or .cpf is a cabinet holding _setup.xml alone; .xml\n"
         "                    is the document itself. A device installs it when it is\n"
         "                    tapped.\n"
         "  shortcut add      makes FOLDER\\NAME.lnk for the catalogue entry NAME (as the\n"
         "                    list shows it) and names the file it made; FOLDER is the\n"
         "                    device folder given, else \\Windows\\Start Menu\\Programs.\n"
         "                    An existing file is kept unless --replace is given.\n"
         "  shortcut list     the catalogue the image gives: name, a tab, command line.\n"
         "  package show      what a package does, one line per setting:\n"
         "                    set KEY NAME = VALUE DATATYPE, or remove KEY [NAME];\n"
         "                    with --json one object per setting.\n"
         "  package install   applies a package to the image as the device's installer\n"
         "                    does: every setting or none, and the device's result text.\n"
         "\n"
         "  --image DIR       work on the device image in DIR\n"
         "  --registry FILE   work on the exported registry file alone; may be repeated,\n"
         "                    and files may follow the command as plain arguments too\n"
         "                    (FILE ...), as a shell's pattern gives them. A bare file\n"
         "                    has no device files and reports the default OS version.\n"
         "                    Each file is a run of its own, and a failed one does not\n"
         "                    stop the others. Every line about a file starts with\n"
         "                    \"FILE: \"; with several files and a terminal on stderr a\n"
         "                    progress line counts the files done.\n"
         "  --jobs N          run up to N of the files at once (default: one per core\n"
         "                    this process may use; 1: one after another). Each file's\n"
         "                    lines stay together, in the order the files were given. A\n"
         "                    file that cannot start for want of processes or descriptors\n"
         "                    waits for a running one.\n"
         "\n"
         "Data goes to stdout, errors to stderr, one line each. A write that fails\n"
         "says why after the dialog's text: \"Failed to remap left softkey. (Read-only\n"
         "file system)\". An image older than Windows Mobile 5.0 is refused with the\n"
         "dialog's version text and the version it reports.\n"
         "Exit status: 0 done (every file), 1 failed (one or more files), 2 a bad\n"
         "command line.\n";
}

}  // namespace cli
