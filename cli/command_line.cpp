#include "cli/command_line.h"

#include <limits.h>

#include <limits>

#include "base/utf.h"
#include "cli/console.h"
#include "installer/host_installer.h"

namespace cli {
namespace {

using host::ToUtf16;
using host::ToUtf8;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Options and the commands they belong to.
struct OptionRule {
  std::u16string_view name;
  bool valued;
  bool (*allowed)(Verb);
};

bool OnStore(Verb v) { return v == Verb::Show || v == Verb::Set || v == Verb::Reset || v == Verb::Package; }
bool OnAnyImage(Verb v) { return v != Verb::Help && v != Verb::PackageShow; }
bool OnShow(Verb v) { return v == Verb::Show || v == Verb::PackageShow; }
bool OnPackage(Verb v) { return v == Verb::Package; }
bool OnSet(Verb v) { return v == Verb::Set; }
bool OnAdd(Verb v) { return v == Verb::ShortcutAdd; }

const OptionRule kOptions[] = {
    {u"--image", true, OnAnyImage}, {u"--registry", true, OnStore}, {u"--json", false, OnShow},
    {u"--label", true, OnSet},      {u"--target", true, OnSet},     {u"--folder", true, OnAdd},
    {u"--replace", false, OnAdd},   {u"--jobs", true, OnStore},     {u"--output", true, OnPackage},
    {u"--reset", false, OnPackage},
};

// A whole decimal number from 1 up: no sign, no blanks.
bool ParseJobs(std::u16string_view text, unsigned& out) {
  unsigned long long n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
    if (n > std::numeric_limits<unsigned>::max()) return false;
  }
  if (text.empty() || n == 0) return false;
  out = static_cast<unsigned>(n);
  return true;
}

const OptionRule* FindOption(std::u16string_view name) {
  for (const OptionRule& rule : kOptions)
    if (rule.name == name) return &rule;
  return nullptr;
}

struct VerbName {
  std::u16string_view group, word;
  Verb verb;
};

const VerbName kVerbs[] = {
    {u"softkeys", u"show", Verb::Show},       {u"softkeys", u"set", Verb::Set},
    {u"softkeys", u"reset", Verb::Reset},     {u"shortcut", u"add", Verb::ShortcutAdd},
    {u"shortcut", u"list", Verb::ShortcutList}, {u"softkeys", u"package", Verb::Package},
    {u"package", u"show", Verb::PackageShow},     {u"package", u"install", Verb::PackageInstall},
};

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> words;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string word;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == u'\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        word.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) word += u'"';
        else quoted = !quoted;
        ++i;
      } else {
        word.append(backslashes, u'\\');
        if (i < line.size() && (quoted || !IsBlank(line[i]))) word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool ParseCommand(const std::vector<std::u16string>& words, Command& out, std::string& error) {
  Command parsed;
  if (!words.empty() && (words[0] == u"--help" || words[0] == u"help")) {
    out = Command{};
    return true;
  }
  if (words.empty()) {
    error = "no command given";
    return false;
  }
  bool known = false;
  for (const VerbName& v : kVerbs) known = known || v.group == words[0];
  if (!known) {
    error = "unknown command '" + Shortened(words[0]) + "'";
    return false;
  }
  if (words.size() < 2) {
    error = "'" + Shortened(words[0]) + "' needs a command after it";
    return false;
  }
  bool found = false;
  for (const VerbName& v : kVerbs) {
    if (v.group == words[0] && v.word == words[1]) {
      parsed.verb = v.verb;
      found = true;
    }
  }
  if (!found) {
    error = "unknown command '" + ToUtf8(words[0]) + " " + Shortened(words[1]) + "'";
    return false;
  }
  const std::string verbName = ToUtf8(words[0]) + " " + ToUtf8(words[1]);

  std::vector<std::u16string> positional;
  bool hasLabel = false, hasTarget = false, hasImage = false;
  for (size_t i = 2; i < words.size(); ++i) {
    const std::u16string& arg = words[i];
    if (arg.size() < 3 || arg.compare(0, 2, u"--") != 0) {
      positional.push_back(arg);
      continue;
    }
    const size_t eq = arg.find(u'=');
    const std::u16string name = arg.substr(0, eq);
    if (name == u"--help") {
      out = Command{};
      return true;
    }
    const OptionRule* rule = FindOption(name);
    if (rule == nullptr) {
      error = "unknown option '" + Shortened(name) + "'";
      return false;
    }
    if (!rule->allowed(parsed.verb)) {
      error = "option " + ToUtf8(name) + " does not go with '" + verbName + "'";
      return false;
    }
    std::u16string value;
    if (rule->valued) {
      if (eq != std::u16string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < words.size()) {
        value = words[++i];
      } else {
        error = "option " + ToUtf8(name) + " needs a value";
        return false;
      }
    } else if (eq != std::u16string::npos) {
      error = "option " + ToUtf8(name) + " takes no value";
      return false;
    }
    // Label and target may be empty: that is the refusal Apply makes, not a
    // bad command line. A file or folder may not.
    if (rule->valued && value.empty() && name != u"--label" && name != u"--target") {
      error = "option " + ToUtf8(name) + " needs a value";
      return false;
    }
    // No file or folder has a name that long: a slip, and one that would fill
    // every later line with it.
    const size_t longest = name == u"--folder" ? MAX_PATH - 1 : PATH_MAX - 1;
    if (rule->valued && value.size() > longest && name != u"--label" && name != u"--target") {
      error = "option " + ToUtf8(name) + " wants a path of at most " + std::to_string(longest) + " characters, not '" +
              Shortened(value) + "'";
      return false;
    }
    bool twice = false;
    if (name == u"--image") {
      twice = hasImage;
      hasImage = true;
      parsed.image = value;
    } else if (name == u"--registry") {
      parsed.registries.push_back(value);
    } else if (name == u"--json") {
      twice = parsed.json;
      parsed.json = true;
    } else if (name == u"--label") {
      twice = hasLabel;
      hasLabel = true;
      parsed.label = value;
    } else if (name == u"--target") {
      twice = hasTarget;
      hasTarget = true;
      parsed.target = value;
    } else if (name == u"--folder") {
      twice = parsed.folder.has_value();
      parsed.folder = value;
    } else if (name == u"--replace") {
      twice = parsed.replace;
      parsed.replace = true;
    } else if (name == u"--jobs") {
      twice = parsed.jobs != 0;
      if (!ParseJobs(value, parsed.jobs)) {
        error = "option --jobs needs a whole number from 1 up, not '" + Shortened(value) + "'";
        return false;
      }
    } else if (name == u"--output") {
      twice = !parsed.output.empty();
      parsed.output = value;
    } else if (name == u"--reset") {
      twice = parsed.reset;
      parsed.reset = true;
    }
    if (twice) {
      error = "option " + ToUtf8(name) + " given twice";
      return false;
    }
  }
  if (hasImage && !parsed.registries.empty()) {
    error = "--image and --registry cannot be used together";
    return false;
  }

  if (parsed.verb == Verb::Package) {
    if (parsed.registries.size() > 1) {
      error = "'" + verbName + "' takes one --registry FILE";
      return false;
    }
    if (parsed.output.empty()) {
      error = "'" + verbName + "' needs --output FILE";
      return false;
    }
    if (!host::installer::IsPackageName(parsed.output)) {
      error = "the package '" + Shortened(parsed.output) + "' must end in .cab, .cpf or .xml";
      return false;
    }
  }
  const bool onFile = parsed.verb == Verb::PackageShow || parsed.verb == Verb::PackageInstall;
  const size_t wanted = parsed.verb == Verb::Set || parsed.verb == Verb::ShortcutAdd || onFile ? 1 : 0;
  if (positional.size() > wanted) {
    error = "unexpected argument '" + Shortened(positional[wanted]) + "'";
    return false;
  }
  if (positional.size() < wanted) {
    error = "'" + verbName + "' needs " +
            (parsed.verb == Verb::Set ? "left or right" : onFile ? "a package FILE" : "a catalogue name");
    return false;
  }
  if (parsed.verb == Verb::Set) {
    if (positional[0] == u"left") parsed.softkey = kLeftSoftkey;
    else if (positional[0] == u"right") parsed.softkey = kRightSoftkey;
    else {
      error = "'" + verbName + "' needs left or right, not '" + Shortened(positional[0]) + "'";
      return false;
    }
    if (!hasLabel || !hasTarget) {
      error = "'" + verbName + "' needs " + (hasLabel ? "--target PATH" : "--label TEXT");
      return false;
    }
  }
  if (parsed.verb == Verb::ShortcutAdd) parsed.name = positional[0];
  // As for an option's path: no file has a name that long.
  if (onFile && positional[0].size() > PATH_MAX - 1) {
    error = "'" + verbName + "' wants a path of at most " + std::to_string(PATH_MAX - 1) + " characters, not '" +
            Shortened(positional[0]) + "'";
    return false;
  }
  if (onFile) parsed.file = positional[0];
  out = std::move(parsed);
  return true;
}

std::vector<std::string> ArgumentsFor(const Command& command, const std::u16string& registry) {
  std::vector<std::string> args;
  switch (command.verb) {
    case Verb::Show: args = {"softkeys", "show"}; break;
    case Verb::Set:
      args = {"softkeys", "set", command.softkey == kLeftSoftkey ? "left" : "right",
              "--label=" + ToUtf8(command.label), "--target=" + ToUtf8(command.target)};
      break;
    case Verb::Reset: args = {"softkeys", "reset"}; break;
    default: break;  // only the store's commands take registry files
  }
  if (command.json) args.push_back("--json");
  args.push_back("--registry=" + ToUtf8(registry));
  return args;
}

std::string UsageText(std::string_view exeName) {
  const std::string n(exeName);
  const std::string pad(n.size(), ' ');
  return "Commands:\n"
         "  " + n + " softkeys show  [--image DIR | --registry FILE [--registry FILE ...]] [--json]\n"
         "  " + pad + "                [--jobs N]\n"
         "  " + n + " softkeys set   left|right --label TEXT --target PATH\n"
         "  " + pad + "                [--image DIR | --registry FILE ...] [--jobs N]\n"
         "  " + n + " softkeys reset [--image DIR | --registry FILE ...] [--jobs N]\n"
         "  " + n + " shortcut add   NAME [--image DIR] [--folder DEVICE-FOLDER] [--replace]\n"
         "  " + n + " shortcut list  [--image DIR]\n"
         "  " + n + " softkeys package --output FILE [--reset] [--image DIR | --registry FILE]\n"
         "  " + n + " package show    FILE [--json]\n"
         "  " + n + " package install FILE [--image DIR]\n"
         "\n"
         "They do the dialog's work without a screen, on the default image (the one\n"
         "the dialog uses), on the image in DIR, or on exported registry files alone.\n"
         "\n"
         "  softkeys show   the detected home screen (today, touchflo or touchflo3d) and\n"
         "                  both softkeys' labels and targets, as the dialog shows them;\n"
         "                  control characters are written \\uXXXX. With --json, one\n"
         "                  object per file and line, in UTF-8:\n"
         "                  {\"file\": \"...\", \"home_screen\": \"today\", \"left\": {\"label\":\n"
         "                  \"...\", \"target\": \"...\"}, \"right\": {...}}\n"
         "                  (file: the registry file as given, or the image's\n"
         "                  registry.reg; control characters and lone surrogates are\n"
         "                  written \\uXXXX). A file that fails prints no object.\n"
         "  softkeys set    stores one softkey's label and target as Apply does: an empty\n"
         "                  label or target is refused, both values are written, the\n"
         "                  home screen is refreshed, and the dialog's text says how it\n"
         "                  went.\n"
         "  softkeys reset  returns both softkeys to the home screen's defaults as Reset\n"
         "                  does, without asking and without restarting the device; on\n"
         "                  the Today screen a second line says that a soft reset\n"
         "                  activates the change.\n"
         "  shortcut add    makes FOLDER\\NAME.lnk for the catalogue entry NAME (as the\n"
         "                  list shows it); FOLDER is the device folder given, else\n"
         "                  \\Windows\\Start Menu\\Programs. An existing file is kept\n"
         "                  unless --replace is given.\n"
         "  shortcut list   the catalogue the image gives: name, a tab, command line.\n"
         "  softkeys package  a provisioning package that sets on a device what Apply of\n"
         "                  each softkey would write here, with the labels and targets\n"
         "                  held now (with --reset: what Reset would do). FILE ending in\n"
         "                  .cab or .cpf is a cabinet holding _setup.xml alone; .xml is\n"
         "                  the document itself. A device installs it when it is tapped.\n"
         "  package show    what a package does, one line per setting:\n"
         "                  set KEY NAME = VALUE DATATYPE, or remove KEY [NAME];\n"
         "                  with --json one object per setting.\n"
         "  package install applies a package to the image as the device's installer\n"
         "                  does: every setting or none, and the device's result text.\n"
         "\n"
         "  --image DIR       work on the device image in DIR\n"
         "  --registry FILE   work on the exported registry file alone; may be repeated.\n"
         "                    A bare file has no device files and reports the default\n"
         "                    OS version. Each file is a run of its own, and a failed one\n"
         "                    does not stop the others. Every line about a file starts\n"
         "                    with \"FILE: \"; with several files and a terminal on stderr\n"
         "                    a progress line counts the files done.\n"
         "  --jobs N          run up to N of the files at once (default: one per core\n"
         "                    this process may use; 1: one after another). Each file's\n"
         "                    lines stay together, in the order the files were given.\n"
         "\n"
         "Data goes to stdout, errors to stderr, one line each. A write that fails\n"
         "says why after the dialog's text: \"Failed to remap left softkey. (Read-only\n"
         "file system)\". An image older than Windows Mobile 5.0 is refused with the\n"
         "dialog's version text.\n"
         "Exit status: 0 done (every file), 1 failed (one or more files), 2 a bad\n"
         "command line.\n";
}

}  // namespace cli
