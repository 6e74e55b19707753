#!/usr/bin/env bash
# The addon as a host gets it: `npm pack` of the built package, installed into a scratch project,
# loaded there with require and with import, and a TypeScript caller compiled with --strict
# against it and run. Skipped (status 77) without npm or tsc. No network: the package has no
# dependencies and is installed offline from its tarball.
set -euo pipefail
lib="$1"
here="$(cd "$(dirname "$0")" && pwd)"
command -v npm >/dev/null || { echo "npm is not installed: skipped"; exit 77; }
command -v tsc >/dev/null || { echo "tsc is not installed: skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

# npm and tsc run as they are; only the node that loads the addon gets the sanitizers' runtime.
preload="${LD_PRELOAD:-}"
unset LD_PRELOAD
# No desktop: a socket nothing serves (an unset variable would mean the real desktop on a Mac).
export SIMDESK_SOCKET="$work/no-desktop.sock"
export npm_config_cache="$work/npm-cache" npm_config_update_notifier=false \
  npm_config_fund=false npm_config_audit=false
host() { LD_PRELOAD="$preload" node "$@"; }

# The tarball holds the binary, its two entries, the types and the package file, nothing else,
# and claims the platform the binary was built for.
npm pack "$lib" --pack-destination "$work" --json >"$work/packed.json"
tarball="$work/$(node -p 'require(process.argv[1])[0].filename' "$work/packed.json")"
listed="$(tar -tzf "$tarball" | sort | tr '\n' ' ')"
[ "$listed" = "package/package.json package/sidebar-pruner.d.ts package/sidebar-pruner.mjs package/sidebar-pruner.node " ] ||
  fail "the tarball holds: $listed"
tar -xzf "$tarball" -O package/sidebar-pruner.node | cmp -s - "$lib/sidebar-pruner.node" ||
  fail "the tarball's binary is not the built one"
tar -xzf "$tarball" -O package/package.json >"$work/claimed.json"
node -e '
  const claimed = require(process.argv[1]);
  const built = { os: [process.platform], cpu: [process.arch] };
  for (const key of ["os", "cpu"])
    if (JSON.stringify(claimed[key]) !== JSON.stringify(built[key]))
      throw new Error(`the package claims ${key} ${claimed[key]}, built for ${built[key]}`);
' "$work/claimed.json"

# A scratch project installs it, and loads it both ways.
mkdir "$work/host"
cd "$work/host"
echo '{"name": "host", "version": "1.0.0", "private": true}' >package.json
npm install --offline --no-package-lock --silent "$tarball"
check='
  if (typeof pruner.inspect !== "function" || typeof pruner.cancelQuiet !== "function")
    throw new Error("the functions are missing");
  pruner.cancelQuiet("x").then(() => { throw new Error("resolved without a desktop"); },
    (e) => console.log(e.code));'
[ "$(host -e "const pruner = require('sidebar-pruner'); $check")" = NATIVE_NOT_SUBMITTED ] ||
  fail "require('sidebar-pruner') does not work"
[ "$(host --input-type=module -e "import * as pruner from 'sidebar-pruner'; $check")" = NATIVE_NOT_SUBMITTED ] ||
  fail "import from 'sidebar-pruner' does not work"

# A TypeScript caller: an ES module resolved through the package's exports, compiled strictly
# and run; the CommonJS use and the refused misuse against the installed declarations.
cp "$here/caller.mts" "$here/use.ts" "$here/misuse.ts" .
tsc --strict --target es2020 --lib es2020 --module nodenext --moduleResolution nodenext caller.mts
[ "$(host caller.mjs)" = $'threw TypeError\nrejected NATIVE_NOT_SUBMITTED' ] ||
  fail "the compiled caller answered: $(host caller.mjs)"
flags=(--noEmit --strict --target es2020 --lib es2020 --module commonjs --moduleResolution node)
tsc "${flags[@]}" use.ts
if tsc "${flags[@]}" misuse.ts >misuse.out 2>&1; then fail "a misuse of the declarations compiled"; fi
grep -q TS2322 misuse.out && grep -q TS2345 misuse.out ||
  { cat misuse.out; fail "the misuse was refused for another reason"; }
echo "package: packed, installed, required, imported; the TypeScript caller compiles and runs"
