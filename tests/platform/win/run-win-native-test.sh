#!/usr/bin/env bash
# Cross-compiles the Windows native layer (src/platform/win) and its test program with MinGW and
# runs the program under Wine, headless on the test session's X server, in a throw-away prefix.
# Usage: run-win-native-test.sh SOURCE_DIR WORK_DIR
# Under scripts/test (MENDORA_REQUIRE_REAL_PARTS=1) a missing MinGW, Wine or X server fails; run by
# hand without them, the test reports a skip.
set -euo pipefail

source_dir=$1
work_dir=$2

missing() {
  if [ "${MENDORA_REQUIRE_REAL_PARTS:-}" = 1 ]; then
    echo "FAIL!  : $*" >&2
    exit 1
  fi
  echo "SKIP   : $*"
  exit 0
}

compiler=x86_64-w64-mingw32-g++
command -v "$compiler" >/dev/null || missing "$compiler is missing (run scripts/deps: Debian package mingw-w64)"
command -v wine >/dev/null || missing "wine is missing (run scripts/deps: Debian packages wine and wine64)"
command -v wineboot >/dev/null || missing "wineboot is missing (run scripts/deps: Debian package wine)"
command -v openssl >/dev/null || missing "openssl is missing (run scripts/deps: Debian package openssl)"
command -v osslsigncode >/dev/null || missing "osslsigncode is missing (run scripts/deps: Debian package osslsigncode)"
[ -n "${DISPLAY:-}" ] || missing "no X server for Wine's windows (DISPLAY is not set)"

mkdir -p "$work_dir"
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mendora-wine.XXXXXX")
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cleanup() {
  # Only this prefix's server, then the throw-away prefix itself.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# The prefix is made while the program compiles: both take several seconds.
wineboot -i >"$prefix/wineboot.log" 2>&1 &
boot_pid=$!

program="$work_dir/WinNativeTest.exe"
# Every Qt-free file of the native layer, as the Windows build compiles it, and the test program.
"$compiler" -std=c++20 -static -O0 -Wall -Wextra -Werror -I"$source_dir/src" \
  "$source_dir"/src/platform/win/*.cpp "$source_dir/tests/platform/win/WinNativeTest.cpp" \
  -o "$program" -lole32 -lshell32 -lshlwapi -lpropsys -luuid -lwintrust -lcrypt32 -luser32

if ! wait "$boot_pid"; then
  echo "FAIL!  : wineboot could not make the prefix:" >&2
  tail -n 20 "$prefix/wineboot.log" >&2
  exit 1
fi

# A copy signed with a throw-away self-signed certificate: a signature no trusted root vouches for.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$prefix/key.pem" -out "$prefix/cert.pem" -days 2 \
  -subj "/CN=Mendora Software/O=Mendora Labs" 2>/dev/null
signed="$work_dir/SelfSigned.exe"
rm -f "$signed"
osslsigncode sign -certs "$prefix/cert.pem" -key "$prefix/key.pem" -in "$program" -out "$signed" >/dev/null
# And a copy of that changed after signing: one byte of its code, well inside the file, inverted.
tampered="$work_dir/Tampered.exe"
cp "$signed" "$tampered"
byte=$(od -An -tu1 -j4096 -N1 "$tampered" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of="$tampered" bs=1 seek=4096 conv=notrunc status=none
cmp -s "$signed" "$tampered" && { echo "FAIL!  : the tampered copy did not change" >&2; exit 1; }

# Wine's own notices go to stderr; the program's checks and verdict to stdout.
cd "$work_dir"
wine "$program" "$(winepath -w "$signed" 2>/dev/null)" "$(winepath -w "$tampered" 2>/dev/null)"
