# bash completion for quendar (zsh runs it too): the launcher's options, the
# program's commands and options, and their values (directories, files,
# home-screen names, zoom factors, the softkey's side); after a store's
# command, a word that is no option is a registry file.

_quendar_complete() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits "--image=DIR" at the '='.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  local launcher_options='--dpi --help --home-screen --home-screenshot --image --new-image --os-version
    --screen --screenshot --version --zoom'
  local valued=' --dpi --folder --home-screen --home-screenshot --image --jobs --label --new-image
    --os-version --output --registry --screen --screenshot --target --zoom '

  case $prev in
    --image | --new-image)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    --screenshot | --home-screenshot | --registry | --output)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --home-screen)
      COMPREPLY=($(compgen -W 'today touchflo touchflo3d' -- "$cur"))
      return ;;
    --zoom)
      COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8' -- "$cur"))
      return ;;
    --dpi | --folder | --jobs | --label | --os-version | --screen | --target)
      COMPREPLY=()
      return ;;
  esac

  # The words before this one that are neither options nor their values.
  local i word words=()
  for ((i = 1; i < COMP_CWORD; ++i)); do
    word=${COMP_WORDS[i]}
    if [[ $word == = ]]; then
      ((++i))
    elif [[ $word == -* ]]; then
      [[ $valued == *" $word "* && ${COMP_WORDS[i + 1]-} != = ]] && ((++i))
    else
      words+=("$word")
    fi
  done

  local choices
  if ((COMP_CWORD == 1)) && [[ $cur != -* ]]; then
    choices='package shortcut softkeys'
  elif [[ ${COMP_WORDS[1]-} == -* ]]; then
    choices=$launcher_options
  else
    case "${words[0]-} ${words[1]-}" in
      'softkeys ') choices='package reset set show' ;;
      'softkeys show') choices='--image --jobs --json --registry' ;;
      'softkeys reset') choices='--image --jobs --registry' ;;
      'softkeys package') choices='--image --output --registry --reset' ;;
      'softkeys set')
        if ((${#words[@]} < 3)) && [[ $cur != -* ]]; then
          choices='left right'
        else
          choices='--image --jobs --label --registry --target'
        fi ;;
    esac
    # The store's commands take registry files as plain words too.
    case "${words[0]-} ${words[1]-}" in
      'softkeys show' | 'softkeys reset' | 'softkeys package' | 'softkeys set')
        if [[ $cur != -* && $choices != 'left right' ]]; then
          compopt -o filenames 2>/dev/null
          COMPREPLY=($(compgen -f -- "$cur"))
          return
        fi ;;
    esac
    case "${words[0]-} ${words[1]-}" in
      'package ') choices='install show' ;;
      'package show' | 'package install')
        # First the package file, then the options.
        if ((${#words[@]} < 3)) && [[ $cur != -* ]]; then
          compopt -o filenames 2>/dev/null
          COMPREPLY=($(compgen -f -- "$cur"))
          return
        fi
        [[ ${words[1]} == show ]] && choices='--json' || choices='--image' ;;
      'shortcut ') choices='add list' ;;
      'shortcut add') choices='--folder --image --replace' ;;
      'shortcut list') choices='--image' ;;
    esac
  fi
  COMPREPLY=($(compgen -W "$choices" -- "$cur"))
}
complete -F _quendar_complete quendar
