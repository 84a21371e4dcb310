#!/usr/bin/env bash
# The executable's two roles, seen from outside: `--mcp` first is the MCP role (which serves
# standard input and ends cleanly with it), anything else the window role.
set -euo pipefail
velmar=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 0700 "$tmp/run"
export XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" HOME="$tmp"
# No display: the window role cannot open its window.
unset DISPLAY WAYLAND_DISPLAY
failures=0

code=0
"$velmar" --mcp extra args </dev/null >"$tmp/out" 2>"$tmp/err" || code=$?
[[ $code -eq 0 && ! -s "$tmp/err" && ! -s "$tmp/out" ]] || {
  echo "FAIL: --mcp gave $code: $(cat "$tmp/err")"
  failures=1
}
# The window role: without a display it stops at setup with 101.
for first in --MCP -mcp --mcp=1 "--mcp " /mcp other; do
  code=0
  "$velmar" "$first" --mcp </dev/null >"$tmp/out" 2>"$tmp/err" || code=$?
  [[ $code -eq 101 && $(cat "$tmp/err") == "Failed to setup app: "* ]] || {
    echo "FAIL: '$first' gave $code: $(cat "$tmp/err")"
    failures=1
  }
done
[[ $failures -eq 0 ]] && echo "entry roles: all checks passed"
exit $failures
