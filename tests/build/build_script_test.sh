#!/usr/bin/env bash
# scripts/build on a project of a few lines beside a copy of it: a folder another
# generator configured is configured again for Ninja with its BIOS checksum kept;
# DUREZAVOR_VIREZAZI_CRC32 configures the folder with its value, and without it the folder
# stays as it is; a value that is no CRC-32 is refused. Usage: build_script_test.sh ROOT
set -euo pipefail
root="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts"
cp "$root/scripts/build" "$tmp/scripts/build"
cat > "$tmp/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(build_script_probe NONE)
set(DUREZAVOR_VIREZAZI_CRC32 "0x00000000" CACHE STRING "the accepted CRC-32")
add_custom_target(show ALL COMMAND ${CMAKE_COMMAND} -E echo "built with ${DUREZAVOR_VIREZAZI_CRC32}")
CMAKE

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$tmp/build/CMakeCache.txt"; }

unset DUREZAVOR_VIREZAZI_CRC32
cmake -S "$tmp" -B "$tmp/build" -G "Unix Makefiles" -DDUREZAVOR_VIREZAZI_CRC32=0x11111111 >/dev/null

out="$("$tmp/scripts/build" 2>&1)"
[ "$(cached CMAKE_GENERATOR)" = "Ninja" ] || fail "not configured for Ninja: $out"
[[ "$out" == *"was configured for Unix Makefiles; configuring it again for Ninja"* ]] || fail "not said: $out"
[ "$(cached DUREZAVOR_VIREZAZI_CRC32)" = "0x11111111" ] || fail "the checksum was lost: $(cached DUREZAVOR_VIREZAZI_CRC32)"
[[ "$out" == *"built with 0x11111111"* ]] || fail "not built: $out"

out="$(DUREZAVOR_VIREZAZI_CRC32=0x2222abcd "$tmp/scripts/build" 2>&1)"
[ "$(cached DUREZAVOR_VIREZAZI_CRC32)" = "0x2222abcd" ] || fail "the variable was not taken: $out"
[[ "$out" == *"built with 0x2222abcd"* ]] || fail "not built with it: $out"

out="$("$tmp/scripts/build" 2>&1)"
[ "$(cached DUREZAVOR_VIREZAZI_CRC32)" = "0x2222abcd" ] || fail "changed without the variable: $out"
[[ "$out" != *"configuring it again"* ]] || fail "configured again: $out"

status=0
out="$(DUREZAVOR_VIREZAZI_CRC32=1234 "$tmp/scripts/build" 2>&1)" || status=$?
[ "$status" = 2 ] || fail "a value that is no CRC-32 was taken (status $status): $out"
[[ "$out" == *"DUREZAVOR_VIREZAZI_CRC32=1234 is not a CRC-32 (0x followed by eight hex digits)"* ]] || fail "$out"
[ "$(cached DUREZAVOR_VIREZAZI_CRC32)" = "0x2222abcd" ] || fail "changed by a refused value"
echo "ok"
