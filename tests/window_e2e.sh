#!/usr/bin/env bash
# The real window under Xvfb: velmar starts on temporary XDG folders holding a small workspace,
# window "VELMAR" appears at 1100 x 720 inside its frame, centred; the page paints, and the
# explorer's tree shows the folders and environments that the core listed from that workspace
# (rows drawn in the explorer, and no error text in the danger colour).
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

mkdir -p "$tmp/data/com.velmar.ide/workspace" "$tmp/runtime" "$tmp/downloads"
chmod 700 "$tmp/runtime"
folder=0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0f
item() { printf '{"id":"%s","parent":%s,"kind":"%s","name":"%s"}' "$@"; }
printf '{"formatVersion":1,"items":[%s,%s,%s,%s,%s]}' \
  "$(item $folder null folder 'Trend strategies')" \
  "$(item 1b0e6f52-3c4d-4e5f-9a6b-7c8d9e0f1a2b "\"$folder\"" environment 'Crossing averages')" \
  "$(item 2c1f7a63-4d5e-4f6a-8b7c-8d9e0f1a2b3c "\"$folder\"" environment 'Breakout channel')" \
  "$(item 3d2a8b74-5e6f-4a7b-9c8d-9e0f1a2b3c4d null folder 'Mean reversion')" \
  "$(item 4e3b9c85-6f7a-4b8c-8d9e-0f1a2b3c4d5e null environment 'Momentum with volume')" \
  >"$tmp/data/com.velmar.ide/workspace/explorer.json"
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

# Inside the window below the header: how much is painted; in the explorer's tree (the sidebar
# below its header), how many pixels differ from the sidebar's own background at its foot; and
# how much of the view is the danger colour of an error text.
left=$((x + margin)) top=$((y + margin + header))
content="$((w - 2 * margin))x$((h - header - 2 * margin))+$left+$top"
tree="190x300+$((left + 8))+$((top + 64))"
painted=0 rows=0 errors=0
for _ in $(seq 60); do
  import -window root "$tmp/shot.png"
  painted=$(convert "$tmp/shot.png" -crop "$content" +repage -fill white +opaque '#000000' -format '%[fx:mean]' info:)
  background=$(convert "$tmp/shot.png" -crop "1x1+$((left + 100))+$((top + 680))" -format '#%[hex:p{0,0}]' info:)
  rows=$(convert "$tmp/shot.png" -crop "$tree" +repage -fuzz 12% -fill black -opaque "$background" \
    -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:)
  errors=$(convert "$tmp/shot.png" -crop "$content" +repage -fuzz 10% -fill black +opaque '#ff6b6b' \
    -fill white -opaque '#ff6b6b' -format '%[fx:round(mean*w*h)]' info:)
  awk -v p="$painted" -v r="$rows" 'BEGIN {exit !(p > 0.9 && r > 400)}' && break
  sleep 0.5
done
cp "$tmp/shot.png" "$results/window.png"
awk -v p="$painted" 'BEGIN {exit !(p > 0.9)}' || fail "the page did not paint: $painted of the view is not black"
((rows > 400)) || fail "the explorer shows no tree ($rows pixels drawn where its rows belong)"
((errors < 20)) || fail "an error text is shown ($errors pixels in the danger colour)"

kill -0 "$pid" 2>/dev/null || fail "velmar ended early"
[[ -d $XDG_DATA_HOME/com.velmar.ide/webview ]] || fail "browser storage is not under the app-data folder"
if ((failures)); then
  echo "--- stderr"; cat "$tmp/stderr"
  exit 1
fi
echo "window: all checks passed (${w}x${h} at ${x},${y}; screenshot $results/window.png)"
