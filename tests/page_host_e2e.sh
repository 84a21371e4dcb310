#!/usr/bin/env bash
# Starts velmar-page-host on a temporary folder and calls it over HTTP with curl.
set -euo pipefail
host_bin=$1
tmp=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; kill "$pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkfifo "$tmp/stdin"
"$host_bin" --data-dir "$tmp/data" <"$tmp/stdin" >"$tmp/stdout" 2>"$tmp/stderr" &
pid=$!
exec 3>"$tmp/stdin"

for _ in $(seq 200); do [[ -s "$tmp/stdout" ]] && break; sleep 0.05; done
url=$(head -n 1 "$tmp/stdout")
[[ "$url" =~ ^http://127\.0\.0\.1:([0-9]+)/\?token=([0-9a-f]{64})$ ]] || { echo "FAIL: first line '$url'"; exit 1; }
port=${BASH_REMATCH[1]}
token=${BASH_REMATCH[2]}
base="http://127.0.0.1:$port"

# call NAME BODY [curl options...]: prints "STATUS BODY"
call() {
  local name=$1 body=$2
  shift 2
  curl -s -o "$tmp/body" -w '%{http_code}' -X POST -H 'Content-Type: application/json' "$@" \
    --data "$body" "$base/ipc/$name" >"$tmp/status" || true
  echo "$(cat "$tmp/status") $(cat "$tmp/body")"
}
expect() { # expect WHAT ACTUAL EXPECTED
  [[ "$2" == "$3" ]] || fail "$1: got [$2], expected [$3]"
}

with_token=(-H "X-Velmar-Token: $token")
catalog=$(call catalog_get '{}' "${with_token[@]}")
expect catalog_get "${catalog:0:44}" '200 {"categories":[{"id":"data","label":"Dat'
symbols=$(call market_symbols '{}' "${with_token[@]}")
expect market_symbols "${symbols:0:68}" '200 [{"assetClass":"Crypto","availability":"api_not_configured","id"'
expect update_pending "$(call update_pending '{}' "${with_token[@]}")" '200 false'
expect "missing key" "$(call world_data '{}' "${with_token[@]}")" \
  '400 "invalid args `refresh` for command `world_data`: command world_data missing required key refresh"'
expect "unknown command" "$(call Catalog_get '{}' "${with_token[@]}")" '400 "Command Catalog_get not found"'
expect listen "$(call 'plugin:event%7Clisten' '{"event":"updater://available"}' "${with_token[@]}")" '200 1'
expect "shell command" "$(call 'plugin:window%7Cclose' '{}' "${with_token[@]}")" \
  '400 "Command plugin:window|close not allowed by ACL"'
expect "same origin" "$(call update_pending '{}' "${with_token[@]}" -H "Origin: $base")" '200 false'

# A command name that is not UTF-8 is answered with U+FFFD in its place, and the host goes on.
expect "name not UTF-8" "$(call '%FF' '{}' "${with_token[@]}")" $'400 "Command \xEF\xBF\xBD not found"'
expect "shell name not UTF-8" "$(call 'plugin:%FF' '{}' "${with_token[@]}")" \
  $'400 "Command plugin:\xEF\xBF\xBD not allowed by ACL"'
expect "a call after those" "$(call update_pending '{}' "${with_token[@]}")" '200 false'

# Refusals made before a call is read carry a text too.
expect "no Content-Length" "$(call update_pending '{}' "${with_token[@]}" -H 'Content-Length:')" \
  '411 "A call needs a Content-Length."'
long_path=$(head -c 9000 /dev/zero | tr '\0' a)
long=$(curl -s -o "$tmp/body" -w '%{http_code}' "$base/$long_path" || true)
expect "address too long" "$long $(cat "$tmp/body")" '414 "The request'"'"'s address is too long."'

refused_token='403 "The call carries no valid token."'
expect "no token" "$(call catalog_get '{}')" "$refused_token"
last=${token: -1}
[[ $last == 0 ]] && other=1 || other=0
expect "wrong token" "$(call catalog_get '{}' -H "X-Velmar-Token: ${token%?}$other")" "$refused_token"
expect "short token" "$(call catalog_get '{}' -H "X-Velmar-Token: ${token:0:10}")" "$refused_token"
expect "foreign origin" "$(call catalog_get '{}' "${with_token[@]}" -H 'Origin: http://evil.example')" \
  '403 "Calls from another origin are refused."'
expect "foreign host" "$(call catalog_get '{}' "${with_token[@]}" -H 'Host: evil.example')" \
  "403 \"This host serves only 127.0.0.1:$port.\""

# The event stream takes the token in its query and opens at once.
curl -s -N --max-time 1 -D "$tmp/headers" "$base/ipc/events?token=$token" >"$tmp/events" || true
grep -qi '^content-type: text/event-stream' "$tmp/headers" || fail "event stream content type"
grep -q '^: connected' "$tmp/events" || fail "event stream opening"
events_status=$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "$base/ipc/events" || true)
expect "event stream without token" "$events_status" 403

# Closing standard input stops the host.
exec 3>&-
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then fail "host still running after its standard input closed"; else
  wait "$pid" && code=0 || code=$?
  expect "exit code" "$code" 0
fi

[[ $failures -eq 0 ]] || exit 1
echo "page host: all checks passed"
