#!/usr/bin/env bash
# Installs, with apt-get, every Debian 12 package that building and testing
# KOVA needs and that is not installed yet, and makes the sources of the
# Debian release in use available to `apt-get source` (the Windows build
# cross-compiles libjpeg-turbo from them, cmake/libjpeg.cmake). Quiet when
# nothing is missing.
#
#   scripts/install-deps.sh [--bench] [--screenshots]
#
# --bench adds what bench/run needs beyond the build: the peer interpreters
# it times KOVA against, callgrind and GNU time. --screenshots adds what
# scripts/screenshots.sh needs: xwd, netpbm and a Japanese font.
set -euo pipefail

bench=0
screenshots=0
for arg in "$@"; do
  case "$arg" in
    --bench) bench=1 ;;
    --screenshots) screenshots=1 ;;
    *) echo "install-deps: unknown option $arg (usage: install-deps.sh [--bench] [--screenshots])" >&2; exit 2 ;;
  esac
done

packages=(
  # Native build and tests
  cmake ninja-build g++ python3 googletest
  # JPEG output: the native library; dpkg-dev unpacks its source package,
  # which the Windows build compiles (cmake/libjpeg.cmake)
  libjpeg62-turbo-dev dpkg-dev
  # g++'s ThreadSanitizer runtime (preset native-tsan)
  libtsan2
  # Fuzz targets: clang with libFuzzer and the sanitizer runtimes; llvm for
  # llvm-symbolizer (readable sanitizer reports)
  clang libclang-rt-14-dev llvm
  # Windows cross build (POSIX thread model) and resource compiler
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  # IDL compiler (widl) for the type library of the tests' COM server
  mingw-w64-tools
  # Running the Windows programs: 64-bit Wine on a virtual X display
  wine wine64 xvfb xauth
  # flock, setsid (the Wine harness)
  util-linux
)
if [[ $bench -eq 1 ]]; then
  packages+=(python3-minimal lua5.4 valgrind time python3-opencv)
fi
if [[ $screenshots -eq 1 ]]; then
  packages+=(x11-apps netpbm fonts-ipafont-gothic)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

# Source packages: `apt-get source` needs a deb-src entry for the release in
# use and its downloaded index. The entry this script adds lives in a file of
# its own and repeats the release's existing deb entries (same mirror,
# components and keyring), so nothing else in the apt configuration changes.
source_pkg=libjpeg-turbo
src_list_dir=/etc/apt/sources.list.d
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
has_source_index() { apt-cache showsrc "$source_pkg" 2>/dev/null | grep -q '^Package:'; }
has_deb_src_entry() {
  apt-get indextargets --format '$(RELEASE)' 'Identifier: Sources' 2>/dev/null | grep -qx "$codename"
}
# The deb-src lines (one-line form) or stanzas (deb822 form) matching the
# enabled deb entries of the release `$codename`.
deb_src_lines() {
  local f
  for f in /etc/apt/sources.list "$src_list_dir"/*.list; do
    [[ -f "$f" ]] || continue
    awk -v suite="$codename" '
      $1 == "deb" {
        # Options in brackets may hold blanks: the suite follows the URI
        # after them.
        i = 2
        if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { $1 = "deb-src"; print }
      }' "$f"
  done
}
deb_src_stanzas() {
  local f
  for f in "$src_list_dir"/*.sources; do
    [[ -f "$f" ]] || continue
    awk -v suite="$codename" '
      function flush() {
        if (n > 0 && isdeb && hassuite && enabled) {
          if (printed++) print ""
          for (k = 1; k <= n; k++) {
            if (lines[k] ~ /^Types:/) print "Types: deb-src"
            else if (lines[k] ~ /^Suites:/) print "Suites: " suite
            else print lines[k]
          }
        }
        n = 0; isdeb = 0; hassuite = 0; enabled = 1
      }
      BEGIN { enabled = 1 }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      {
        lines[++n] = $0
        if ($1 == "Types:") for (k = 2; k <= NF; k++) if ($k == "deb") isdeb = 1
        if ($1 == "Suites:") for (k = 2; k <= NF; k++) if ($k == suite) hassuite = 1
        if ($1 == "Enabled:" && tolower($2) == "no") enabled = 0
      }
      END { flush() }' "$f"
  done
}

add_src_list=""
add_src_sources=""
update_sources=0
if ! has_source_index; then
  update_sources=1
  if ! has_deb_src_entry; then
    [[ -n "$codename" ]] || { echo "install-deps: no VERSION_CODENAME in /etc/os-release: cannot add a deb-src entry" >&2; exit 1; }
    add_src_list="$(deb_src_lines)"
    add_src_sources="$(deb_src_stanzas)"
    if [[ -z "$add_src_list" && -z "$add_src_sources" ]]; then
      echo "install-deps: no enabled deb entry for $codename in /etc/apt: add a deb-src entry for it by hand" >&2
      exit 1
    fi
  fi
fi

[[ ${#missing[@]} -eq 0 && $update_sources -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null 2>&1 || {
    echo "install-deps: missing ${missing[*]:-} $([[ $update_sources -eq 1 ]] && echo "the $codename source index"); run as root" >&2
    exit 1
  }
  sudo=(sudo)
fi

log="$(mktemp /tmp/kova-install-deps.XXXXXX.log)"
export DEBIAN_FRONTEND=noninteractive
fail() {
  tail -n 40 "$log" >&2
  echo "install-deps: $1 (full log: $log)" >&2
  exit 1
}
src_header="# Added by scripts/install-deps.sh of KOVA: source packages for apt-get source"
if [[ -n "$add_src_list" ]]; then
  echo "install-deps: adding $src_list_dir/kova-deb-src.list"
  printf '%s\n' "$src_header" "$add_src_list" |
    "${sudo[@]}" tee "$src_list_dir/kova-deb-src.list" >/dev/null
fi
if [[ -n "$add_src_sources" ]]; then
  echo "install-deps: adding $src_list_dir/kova-deb-src.sources"
  printf '%s\n' "$src_header" "$add_src_sources" |
    "${sudo[@]}" tee "$src_list_dir/kova-deb-src.sources" >/dev/null
fi

[[ ${#missing[@]} -gt 0 ]] && echo "install-deps: installing ${missing[*]}"
[[ $update_sources -eq 1 ]] && echo "install-deps: fetching the $codename source index"
"${sudo[@]}" apt-get update -q </dev/null >"$log" 2>&1 || fail "apt-get update failed"
if [[ ${#missing[@]} -gt 0 ]]; then
  "${sudo[@]}" apt-get install -y -q -o Dpkg::Use-Pty=0 "${missing[@]}" </dev/null >>"$log" 2>&1 ||
    fail "apt-get install failed"
fi
if [[ $update_sources -eq 1 ]] && ! has_source_index; then
  fail "apt-get still finds no source package $source_pkg after adding the deb-src entry"
fi
rm -f "$log"
echo "install-deps: done"
