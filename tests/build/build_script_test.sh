#!/usr/bin/env bash
# scripts/build on a project of a few lines beside a copy of it: a folder another
# generator configured is configured again for Ninja with its BIOS checksum kept;
# DUREZAVOR_VIREZAZI_CRC32 configures the folder with its value, and without it the folder
# stays as it is; a value that is no CRC-32 is refused. The profile of the runtime libraries
# is made once by the instrumented build's benchmark run and then used; DUREZAVOR_PGO=off
# builds without it; a failed profile run is said and the build goes on without a profile.
# Usage: build_script_test.sh ROOT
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
export DUREZAVOR_PGO=off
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

# The profile, on a probe whose benchmark counts its runs (or fails when asked to).
unset DUREZAVOR_PGO
pgo="$tmp/pgo"
mkdir -p "$pgo/scripts"
cp "$root/scripts/build" "$pgo/scripts/build"
cat > "$pgo/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(build_script_pgo_probe NONE)
set(DUREZAVOR_PGO "off" CACHE STRING "off, generate or use")
set(DUREZAVOR_PGO_DIR "" CACHE PATH "the profile")
file(WRITE "${CMAKE_BINARY_DIR}/bench/bench_whole_game"
  "#!/bin/sh\n[ -z \"$PROBE_BENCH_FAILS\" ] || exit 1\necho ${DUREZAVOR_PGO} >> \"${CMAKE_SOURCE_DIR}/runs\"\n")
file(CHMOD "${CMAKE_BINARY_DIR}/bench/bench_whole_game" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_custom_target(bench_whole_game)
add_custom_target(show ALL COMMAND ${CMAKE_COMMAND} -E echo "built with the profile ${DUREZAVOR_PGO} ${DUREZAVOR_PGO_DIR}")
CMAKE
pcached() { sed -n "s/^$1:[A-Z]*=//p" "$pgo/build/CMakeCache.txt"; }
runs() { [ -f "$pgo/runs" ] && tr '\n' ' ' < "$pgo/runs" || true; }

out="$("$pgo/scripts/build" 2>&1)" || fail "the first build failed: $out"
[ "$(runs)" = "generate " ] || fail "the instrumented benchmark did not run once: $(runs)"
[ "$(pcached DUREZAVOR_PGO)" = "use" ] || fail "the profile is not used: $(pcached DUREZAVOR_PGO)"
[ "$(pcached DUREZAVOR_PGO_DIR)" = "$pgo/build-pgo/profile" ] || fail "another profile: $(pcached DUREZAVOR_PGO_DIR)"
[[ "$out" == *"built with the profile use $pgo/build-pgo/profile"* ]] || fail "not built with it: $out"

out="$("$pgo/scripts/build" 2>&1)" || fail "the second build failed: $out"
[ "$(runs)" = "generate " ] || fail "the profile was made again: $(runs)"

out="$(DUREZAVOR_PGO=off "$pgo/scripts/build" 2>&1)" || fail "the build without a profile failed: $out"
[ "$(pcached DUREZAVOR_PGO)" = "off" ] && [ -z "$(pcached DUREZAVOR_PGO_DIR)" ] || fail "still with the profile: $out"

rm -rf "$pgo/build-pgo"
out="$(PROBE_BENCH_FAILS=1 "$pgo/scripts/build" 2>&1)" || fail "a failed profile run stopped the build: $out"
[[ "$out" == *"build: the profile run failed (see build-pgo/train.log); building without a profile"* ]] || fail "not said: $out"
[ "$(pcached DUREZAVOR_PGO)" = "off" ] || fail "configured for a profile that was not made: $(pcached DUREZAVOR_PGO)"
[ ! -e "$pgo/build-pgo/profile/made" ] || fail "a failed run left its profile marked made"
echo "ok"
