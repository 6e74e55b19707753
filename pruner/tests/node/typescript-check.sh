#!/usr/bin/env bash
# Compiles a use of the addon's declarations (found by name, through package.json, as the host
# finds them) and checks that a misuse does not compile. Skipped (status 77) without tsc.
set -euo pipefail
lib="$1"
here="$(cd "$(dirname "$0")" && pwd)"
command -v tsc >/dev/null || { echo "tsc is not installed: skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/node_modules"
ln -s "$lib" "$work/node_modules/sidebar-pruner"
cp "$here/use.ts" "$here/misuse.ts" "$work/"
cd "$work"
flags=(--noEmit --strict --target es2020 --lib es2020 --module commonjs --moduleResolution node)
tsc "${flags[@]}" use.ts
if tsc "${flags[@]}" misuse.ts >misuse.out 2>&1; then
  echo "a misuse of the declarations compiled"
  exit 1
fi
grep -q "TS2322" misuse.out || { cat misuse.out; exit 1; }
grep -q "TS2345" misuse.out || { cat misuse.out; exit 1; }
echo "declarations: use compiles, misuse refused"
