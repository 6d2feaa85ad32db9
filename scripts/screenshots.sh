#!/usr/bin/env bash
# Takes PNG pictures of kova.exe's main window, stop form, log window and
# options dialog, and of the dialogs scripts show (message box, input box,
# selection box, pop-up menu, balloon), in English and Japanese under Xvfb
# and Wine, and saves them as docs/images/<form>-<en|ja>.png (the README
# shows them).
#
#   scripts/screenshots.sh
#
# Builds the win64 preset when its programs are missing. kovac.exe runs
# scripts/screenshots.kov, which shows one form after the other and asks
# for each picture through a request file; the language comes from the
# locale Wine starts the programs with.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --screenshots
build=build/win64
if [[ ! -x $build/app/kova.exe || ! -x $build/app/kovac.exe ]]; then
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 --target kova kovac >/dev/null
fi

env_sh=tests/harness/wine_env.sh
started=0
if ! bash $env_sh --dir $build status >/dev/null 2>&1; then
  bash $env_sh --dir $build start
  started=1
fi
work="$(mktemp -d /tmp/kova-screenshots.XXXXXX)"
cleanup() {
  # A program left running from the folder would write its settings to the
  # per-user folder once the folder is gone, and later runs would find them.
  pkill -f "$(basename "$work")" 2>/dev/null || true
  [[ $started -eq 1 ]] && bash $env_sh --dir $build stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

eval "$(bash $env_sh --dir $build env)"
mkdir -p docs/images
winpath() { echo "Z:${1//\//\\}"; }

for lang in en ja; do
  locale=C.UTF-8
  [[ $lang == ja ]] && locale=ja_JP.UTF-8
  rm -rf "$work/$lang" && mkdir -p "$work/$lang"
  LC_ALL=$locale LANG=$locale bash $env_sh --dir $build run wine $build/app/kovac.exe --lang $lang \
    "$(winpath "$PWD/scripts/screenshots.kov")" "$(winpath "$work/$lang")" "$(winpath "$PWD")" >"$work/$lang.log" 2>&1 &
  driver=$!
  while kill -0 $driver 2>/dev/null; do
    req="$work/$lang/shot.req"
    if [[ -s $req ]]; then
      read -r name x y w h < <(tr -d "\r" <"$req") || true
      if [[ -n ${h:-} ]]; then
        out="docs/images/$name-$lang.png"
        xwd -root -silent -display "$DISPLAY" | xwdtopnm 2>/dev/null |
          pamcut -left "$x" -top "$y" -width "$w" -height "$h" | pnmtopng >"$out"
        echo "screenshots: $out (${w}x${h})"
        rm -f "$req"
      fi
    fi
    sleep 0.2
  done
  wait $driver || { echo "screenshots: the $lang driver failed:" >&2; cat "$work/$lang.log" >&2; exit 1; }
done
