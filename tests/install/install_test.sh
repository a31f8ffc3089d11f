#!/usr/bin/env bash
# The installed program, case by case:
#   install_test.sh CASE STAGE BUILD MODULES-LIST VERSION MODULE-DIR
# "stage" installs the build into STAGE with DESTDIR (prefix /usr); every
# other case checks what is there. The runs copy the installed tree elsewhere
# and run it from a scratch folder with a bare environment, so that nothing
# of the build tree is within its reach.
set -uo pipefail

case_name=$1 stage=$2 build=$3 modules_list=$4 version=$5 module_dir=$6
prefix=$stage/usr
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect DESCRIPTION ACTUAL EXPECTED
expect() {
  [[ "$2" == "$3" ]] || fail "$1: got [$2], expected [$3]"
}

# The width and height of a PNG file, from its header.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -N24 "$1" | tr -s ' \n' ' ')
  read -r -a b <<<"$bytes"
  [[ "${b[*]:0:8}" == "137 80 78 71 13 10 26 10" ]] || { echo "not a PNG"; return; }
  echo "$(((b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19]))x$(((b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23]))"
}

scratch() {
  root=$(mktemp -d "${TMPDIR:-/tmp}/quendar-installed-$$-XXXXXX")
  trap 'rm -rf "$root"' EXIT
}

case_stage() {
  rm -rf "$stage"
  DESTDIR=$stage "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
}

case_layout() {
  [[ -x $prefix/bin/quendar ]] || fail "no executable bin/quendar"
  expect "bin/ holds only the executable" "$(ls "$prefix/bin")" "quendar"
  expect "$module_dir holds every module" "$(ls "$prefix/$module_dir")" "$(sort "$modules_list")"
  local size
  for size in 16 32 48 64 128 256; do
    expect "icon ${size}x${size}" "$(png_size "$prefix/share/icons/hicolor/${size}x${size}/apps/quendar.png")" \
      "${size}x${size}"
  done
  for file in share/applications/quendar.desktop share/man/man1/quendar.1.gz share/icons/hicolor/scalable/apps/quendar.svg \
    share/bash-completion/completions/quendar share/zsh/vendor-completions/_quendar; do
    [[ -f $prefix/$file ]] || fail "no $file"
  done
  # Nothing installed reaches into the build tree: no run path, no path to
  # it in the programs outside their debugging information, no text naming
  # it.
  local elf stripped
  stripped=$(mktemp "${TMPDIR:-/tmp}/quendar-stripped-$$-XXXXXX")
  for elf in "$prefix/bin/quendar" "$prefix/$module_dir"/*; do
    [[ $(readelf -d "$elf") == *"PATH"*"$build"* ]] && fail "$elf has a run path into $build"
    strip -o "$stripped" "$elf" || fail "strip $elf"
    if grep -qF "$build" "$stripped"; then fail "$elf names $build"; fi
  done
  rm -f "$stripped"
  local named
  named=$(grep -rlF "$build" "$prefix/share")
  expect "files naming the build tree" "$named" ""
}

case_runs() {
  scratch
  # A prefix moved after installing finds its module from the executable's
  # own place.
  cp -a "$prefix" "$root/moved"
  local exe=$root/moved/bin/quendar module=$root/moved/$module_dir/Quendar.so
  run() { (cd "$root" && env -i PATH=/usr/bin:/bin HOME="$root/home" XDG_DATA_HOME="$root/data" "$@"); }

  expect "--version" "$(run "$exe" --version)" "Quendar $version"
  # The loader says which module files it opened.
  run env LD_DEBUG=files "$exe" --version >/dev/null 2>"$root/loads.txt"
  grep -qF "file=$module " "$root/loads.txt" || fail "the installed executable did not load $module"
  if grep -F "$build" "$root/loads.txt"; then fail "the installed executable loaded a file from $build"; fi

  expect "--new-image" "$(run "$exe" --new-image "$root/img" --home-screen touchflo3d)" \
    "quendar: created a touchflo3d image in $root/img"
  expect "softkeys show" "$(run "$exe" softkeys show --image "$root/img" | head -2)" \
    $'home screen: touchflo3d\nleft label: Phone'
  # Without --image, the default image under XDG_DATA_HOME.
  expect "softkeys show on the default image" "$(run "$exe" softkeys show | head -1)" "home screen: today"
  [[ -f $root/data/quendar/image/registry.reg ]] || fail "no default image in \$XDG_DATA_HOME/quendar/image"
  expect "softkeys set" "$(run "$exe" softkeys set left --label Notes --target '\Windows\notes.exe' \
    --image "$root/img" >/dev/null; echo $?)" 0
  expect "softkeys show after set" "$(run "$exe" softkeys show --image "$root/img" | sed -n 2p)" "left label: Notes"

  run "$exe" --home-screenshot "$root/home.png" --image "$root/img" || fail "--home-screenshot exits $?"
  expect "--home-screenshot" "$(png_size "$root/home.png")" "480x640"

  # Without its module the installed executable says where it looked.
  rm "$module"
  local error
  error=$(run "$exe" --version 2>&1)
  expect "exit status without the module" "$?" 1
  [[ $error == *"$module"* ]] || fail "the error without the module does not name $module: $error"
}

case_desktop_entry() {
  local entry=$prefix/share/applications/quendar.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  expect "Exec" "$(sed -n 's/^Exec=//p' "$entry")" "quendar"
  expect "Icon" "$(sed -n 's/^Icon=//p' "$entry")" "quendar"
  expect "the version it names" "$(sed -n 's/^X-Quendar-Version=//p' "$entry")" "$version"
}

case_manual_page() {
  local page=$prefix/share/man/man1/quendar.1.gz
  expect "man --warnings" "$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" ""
  # Lines long enough that nothing is broken or hyphenated.
  local text
  text=$(LC_ALL=C MANWIDTH=1000 man -l "$page" 2>/dev/null)
  local heading
  for heading in NAME SYNOPSIS DESCRIPTION COMMANDS ENVIRONMENT FILES; do
    grep -qx "$heading" <<<"$text" || fail "the page has no $heading section"
  done
  # Everything the help names: every option, every command, the keys, the
  # exit statuses, and where the default image lives.
  local help has
  help=$("$prefix/bin/quendar" --help)
  while read -r has; do
    grep -qF -- "$has" <<<"$text" || fail "the page lacks $has"
  done < <(grep -oE -- '--[a-z][-a-z]*' <<<"$help" | sort -u
    printf '%s\n' "quendar softkeys show" "quendar softkeys set" "quendar softkeys reset" \
      "quendar shortcut add" "quendar shortcut list" F1 F2 F9 F12 Ctrl+R "Exit status: 0 done, 1 the run failed" \
      "Exit status: 0 done (every file)" "\$XDG_DATA_HOME/quendar/image" "~/.local/share/quendar/image")
  # The version the page names is the build's.
  [[ $(zcat "$page" | grep '^\.TH ') == *"Quendar $version"* ]] || fail "the page's title does not name Quendar $version"

  # Each command starts a paragraph of its own: its name alone on a line
  # after a blank one, then the whole of its description in --help as one
  # paragraph (one line, at this width).
  local command description paragraph commands=0
  while IFS=$'\t' read -r command description; do
    commands=$((commands + 1))
    paragraph=$(awk -v tag="       $command" 'found { print; exit } prev == "" && $0 == tag { found = 1 } { prev = $0 }' <<<"$text")
    expect "the paragraph of $command" "$(tr -s ' ' <<<"$paragraph" | sed 's/^ //')" "$description"
  done < <(awk '
    /^  (softkeys|shortcut|package) [a-z]+  +[^ ]/ { if (name) print name "\t" text; name = $1 " " $2; $1 = $2 = ""; text = $0; next }
    name && /^   +[^ ]/ { text = text " " $0; next }
    name { print name "\t" text; name = "" }
    END { if (name) print name "\t" text }' <<<"$help" | tr -s ' ' | sed 's/\t /\t/')
  expect "commands described in --help" "$commands" 8
}

case_bash_completion() {
  # shellcheck disable=SC1091
  source "$prefix/share/bash-completion/completions/quendar"
  local registered
  registered=$(complete -p quendar) || fail "the completion does not register for quendar"
  local function=${registered#complete -F }
  function=${function%% *}
  scratch
  mkdir -p "$root/images/tf3d" && touch "$root/images/exported.reg"
  cd "$root" || return
  complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function"
    echo "${COMPREPLY[*]}"
  }
  # line | completions
  local cases=(
    "quendar softkeys s|set show"
    "quendar |package shortcut softkeys"
    "quendar softkeys |package reset set show"
    "quendar softkeys set |left right"
    "quendar softkeys set right --|--image --jobs --label --registry --target"
    "quendar softkeys show --|--image --jobs --json --registry"
    "quendar softkeys reset --|--image --jobs --registry"
    "quendar softkeys package --|--image --output --registry --reset"
    "quendar softkeys package --output images/|images/exported.reg images/tf3d"
    "quendar package |install show"
    "quendar package show images/|images/exported.reg images/tf3d"
    "quendar package show remap.cab --|--json"
    "quendar package install remap.cab --|--image"
    "quendar shortcut |add list"
    "quendar shortcut add Calculator --|--folder --image --replace"
    "quendar --ho|--home-screen --home-screenshot"
    "quendar --zoom |1 2 3 4 5 6 7 8"
    "quendar --new-image x --home-screen t|today touchflo touchflo3d"
    "quendar --home-screen = touchflo|touchflo touchflo3d"
    "quendar --image images/|images/tf3d"
    "quendar --image = images/|images/tf3d"
    "quendar softkeys show --registry images/|images/exported.reg images/tf3d"
    "quendar softkeys show images/|images/exported.reg images/tf3d"
    "quendar softkeys set left --label L images/e|images/exported.reg"
    "quendar --image images/tf3d --z|--zoom"
  )
  local entry line want
  for entry in "${cases[@]}"; do
    line=${entry%%|*} want=${entry#*|}
    read -r -a words <<<"$line"
    [[ $line == *" " ]] && words+=("")
    expect "completing [$line]" "$(complete_line "${words[@]}" | tr ' ' '\n' | sort | xargs)" "$want"
  done
  # The home-screen names are the ones the help gives.
  local names
  names=$("$prefix/bin/quendar" --help | sed -n 's/.*--home-screen \([a-z0-9|]*\).*/\1/p' | head -1 | tr '|' ' ')
  expect "home screens" "$(complete_line quendar --home-screen "")" "$names"
}

# zsh runs the bash completion through its bash layer, from the folder the
# same prefix installs both into. Outside a completion widget, compadd is a
# function that prints what zsh would offer: the candidates that begin with
# the word typed.
case_zsh_completion() {
  scratch
  mkdir -p "$root/images/tf3d"
  cat >"$root/complete.zsh" <<'ZSH'
fpath=("$1" $fpath)
autoload -U compinit && compinit -u -D
compadd() {
  local -a m
  if (( $argv[(I)-a] )); then m=(${(P)argv[$argv[(I)-a]+1]}); else m=(${argv[$argv[(I)-]+1,-1]}); fi
  m=(${(M)m:#${PREFIX}*})
  (( $#m )) && print -r -- ${(o)m}
  return 0
}
compset() { return 1 }
shift
words=("$@")
CURRENT=$#words
PREFIX=$words[CURRENT]
_quendar
ZSH
  local cases=(
    "quendar softkeys s|set show"
    "quendar softkeys set |left right"
    "quendar --home-screen t|today touchflo touchflo3d"
    "quendar --image images/|images/tf3d"
    "quendar shortcut add Calculator --|--folder --image --replace"
  )
  local entry line want
  for entry in "${cases[@]}"; do
    line=${entry%%|*} want=${entry#*|}
    read -r -a words <<<"$line"
    [[ $line == *" " ]] && words+=("")
    expect "zsh completing [$line]" \
      "$(cd "$root" && zsh -f "$root/complete.zsh" "$prefix/share/zsh/vendor-completions" "${words[@]}" 2>&1 | xargs)" \
      "$want"
  done
}

case_debian_package() {
  scratch
  (cd "$root" && "${CPACK:-cpack}" -G DEB -B "$root/out" --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack -G DEB"
  local deb
  deb=$(ls "$root"/out/quendar_"$version"_*.deb) || { fail "no quendar_${version}_*.deb"; return; }
  # Its dependencies are what its files link, found by dpkg-shlibdeps.
  local depends dep
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ $depends == *"$dep ("* ]] || fail "Depends lacks $dep: $depends"
  done
  local contents file
  contents=$(dpkg-deb -c "$deb")
  for file in usr/bin/quendar "usr/$module_dir/Quendar.so" usr/share/applications/quendar.desktop \
    usr/share/man/man1/quendar.1.gz usr/share/doc/quendar/changelog.gz usr/share/doc/quendar/copyright; do
    grep -q " \./$file\$" <<<"$contents" || fail "the package has no /$file"
  done
  # Its files, unpacked anywhere, run.
  dpkg-deb -x "$deb" "$root/unpacked"
  expect "the packaged --version" "$(cd "$root" && env -i PATH=/usr/bin:/bin "$root/unpacked/usr/bin/quendar" --version)" \
    "Quendar $version"
  # Its binaries ship stripped: no debugging information, no symbol table.
  local elf
  for elf in "$root/unpacked/usr/bin/quendar" "$root/unpacked/usr/$module_dir"/*; do
    if readelf -S "$elf" | grep -qE '\.debug_|\.symtab'; then fail "$elf is not stripped"; fi
  done
  # A package Debian's checker passes: no error, no warning.
  if command -v lintian >/dev/null; then
    local report
    report=$(lintian --fail-on none "$deb" 2>&1 | grep -E '^[EW]: ')
    expect "lintian's errors and warnings" "$report" ""
  else
    echo "lintian is not installed (tools/setup.sh installs it): not run" >&2
  fi
}

# Two runs of the suite share the stage: its installing holds its lock
# alone, each case holds it shared, so that no case reads a stage half made.
exec {lock}>"$stage.lock"
if [[ $case_name == stage ]]; then flock -x "$lock"; else flock -s "$lock"; fi
"case_$case_name"
if ((failures)); then
  echo "$case_name: $failures failure(s)" >&2
  exit 1
fi
echo "$case_name: ok"
