#!/usr/bin/env bash
# The real window under Xvfb: velmar starts on temporary XDG folders, window "VELMAR" appears at
# 1100 x 720 inside its frame, centred; the page paints, and the explorer shows the answer that the
# core gave to the page's explorer_list call (its rejection text, drawn in the danger colour).
#   xvfb-run -a -s "-screen 0 1600x1000x24" bash window_e2e.sh build/bin/velmar ui/test-results
set -euo pipefail
velmar=$1
results=$2
mkdir -p "$results"
tmp=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$tmp/data" "$tmp/runtime" "$tmp/downloads"
chmod 700 "$tmp/runtime"
export XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/runtime XDG_DOWNLOAD_DIR=$tmp/downloads NO_AT_BRIDGE=1
"$velmar" >"$tmp/stdout" 2>"$tmp/stderr" &
pid=$!

geometry() { xwininfo -name VELMAR 2>/dev/null; }
for _ in $(seq 100); do geometry | grep -q 'Map State: IsViewable' && break; sleep 0.2; done
info=$(geometry) || { echo "FAIL: no window named VELMAR"; cat "$tmp/stderr"; exit 1; }
field() { awk -F: -v k="$1" '$1 ~ k {gsub(/ /, "", $2); print $2}' <<<"$info"; }
x=$(field 'Absolute upper-left X') y=$(field 'Absolute upper-left Y') w=$(field '^ *Width') h=$(field '^ *Height')
# The page's view is 1100 x 720; the header bar and GTK's resize margins come on top.
margin=$(((w - 1100) / 2)) header=$((h - 720 - 2 * ((w - 1100) / 2)))
((w >= 1100 && margin <= 12 && header >= 24 && header <= 64)) || fail "window is ${w}x${h}, not 1100x720 inside its frame"
screen_w=$(xwininfo -root | awk '/Width/ {print $2}') screen_h=$(xwininfo -root | awk '/Height/ {print $2}')
dx=$((x + w / 2 - screen_w / 2)) dy=$((y + h / 2 - screen_h / 2))
((${dx#-} <= 2 && ${dy#-} <= 2)) || fail "window at ${x},${y} is not centred"

# Inside the window below the header: how much is painted, and how much is the danger colour.
content="$((w - 2 * margin))x$((h - header - 2 * margin))+$((x + margin))+$((y + margin + header))"
painted=0 answered=0
for _ in $(seq 60); do
  import -window root "$tmp/shot.png"
  painted=$(convert "$tmp/shot.png" -crop "$content" +repage -fill white +opaque '#000000' -format '%[fx:mean]' info:)
  answered=$(convert "$tmp/shot.png" -crop "$content" +repage -fuzz 10% -fill black +opaque '#ff6b6b' \
    -fill white -opaque '#ff6b6b' -format '%[fx:round(mean*w*h)]' info:)
  awk -v p="$painted" -v a="$answered" 'BEGIN {exit !(p > 0.9 && a > 100)}' && break
  sleep 0.5
done
cp "$tmp/shot.png" "$results/window.png"
awk -v p="$painted" 'BEGIN {exit !(p > 0.9)}' || fail "the page did not paint: $painted of the view is not black"
((answered > 100)) || fail "no answer of the core is shown ($answered pixels of the explorer's error text)"

kill -0 "$pid" 2>/dev/null || fail "velmar ended early"
[[ -d $XDG_DATA_HOME/com.velmar.ide/webview ]] || fail "browser storage is not under the app-data folder"
if ((failures)); then
  echo "--- stderr"; cat "$tmp/stderr"
  exit 1
fi
echo "window: all checks passed (${w}x${h} at ${x},${y}; screenshot $results/window.png)"
