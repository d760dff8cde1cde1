#!/usr/bin/env bash
# Compiles the kit's runtime side and the translated BIOS sources given, with one compiler
# and the libraries' flags plus any given after --, each object alone, and fails when an
# object still calls psx_kit_layout_fault (a block whose charges the compiler could not
# prove: the new form proves them at compile time, so no call may be left on any compiler).
#   kit_layout_objects.sh <compiler> <repository root> <work dir> <source>... [-- <flag>...]
# Exit 77 (skipped) when the compiler is not installed.
set -uo pipefail
compiler=$1 root=$2 work=$3
shift 3
sources=() extra=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sources+=("$1"); shift; done
[ $# -gt 0 ] && shift && extra=("$@")

if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "skipped: $compiler is not installed (scripts/setup installs it)"
  exit 77
fi
mkdir -p "$work"
flags=(-std=c++20 -O2 -g1 -Wall -Wextra -DDUREZAVOR_VIREZAZI_CRC32=0x00000000 -I"$root" "${extra[@]}")
printf '%s\n' "${sources[@]}" | xargs -P4 -I{} sh -c \
  'o="$1/$(basename "$2" .cpp).o"; shift 2; "$@" -c "$0" -o "$o" || { echo "does not compile: $0"; exit 255; }' \
  {} "$work" {} "$compiler" "${flags[@]}" || exit 1
left=0
for src in "${sources[@]}"; do
  o="$work/$(basename "$src" .cpp).o"
  calls=$(nm -u "$o" | grep -c psx_kit_layout_fault)
  if [ "$calls" -ne 0 ]; then
    echo "$src: a layout-fault call is left in its object"
    left=1
  fi
done
echo "$compiler ${extra[*]}: ${#sources[@]} objects checked"
exit $left
