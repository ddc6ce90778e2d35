#!/usr/bin/env bash
# The viewer's CPU while playing, against FFmpeg decoding the same pictures and scaling them to
# a screen's size. Plays a 40 s two-channel 1920x1080 30 fps recording with sound in the Both
# view (unless told otherwise) under xvfb-run (the map shows its offline placeholder), samples
# the process's and the UI thread's user + system time over 20 s of playing, and prints
#   viewer_cpu_vs_ffmpeg R        viewer CPU s / FFmpeg CPU s for 20 s of the same file
#   viewer_ui_thread_share S      UI thread CPU s / 20 s
# The thread list of the viewer (CPU s each over the window) goes to stderr.
#   bench/viewer-cpu.sh            builds build-bench first
#   KX_BENCH_BIN=DIR bench/viewer-cpu.sh   uses the programs in DIR as they are
#   KX_BENCH_VIEW=front bench/viewer-cpu.sh  plays in another view (front, rear, both)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KX_BENCH_BIN:-}" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF >/dev/null
  cmake --build build-bench --parallel "$(nproc)" --target kx480-tool kx480-viewer >/dev/null
fi
bin=${KX_BENCH_BIN:-build-bench/bin}
data=build-bench/bench-data/viewer-cpu
mkdir -p "$data"
recording="$data/REC_20240307_093000_2.avi"
if [ ! -s "$recording" ]; then
  "$bin/kx480-tool" gen "$recording" --channels 2 --audio aac --seconds 40 --size 1920x1080 \
    --rear-size 1920x1080 --threads "$(nproc)" >/dev/null
fi

window=20      # seconds sampled
settle=12      # seconds from start to the first sample: start-up notice, loading, first pictures
tick=$(getconf CLK_TCK)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# utime + stime, in clock ticks, of a /proc stat file (the name may hold spaces: fields are
# counted after its closing parenthesis).
ticks() { sed 's/.*) //' "$1" 2>/dev/null | awk '{ print $12 + $13 }'; }

# Every thread: "tid name ticks".
threads() {
  local t
  for t in /proc/"$1"/task/*; do
    [ -r "$t/stat" ] || continue
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm" 2>/dev/null)" "$(ticks "$t/stat")"
  done
}

KX480_ONLINE=0 xvfb-run -a -s '-screen 0 1280x900x24' bash -c \
  "\"$bin/kx480-viewer\" \"$data\" --view ${KX_BENCH_VIEW:-both} --quit-after $((settle + window + 3)) >\"$scratch/out\" &
   echo \$! >\"$scratch/pid\"; wait" &
runner=$!
for _ in $(seq 50); do [ -s "$scratch/pid" ] && break; sleep 0.1; done
pid=$(cat "$scratch/pid")
sleep "$settle"
threads "$pid" >"$scratch/before"
all0=$(ticks /proc/"$pid"/stat); ui0=$(ticks /proc/"$pid"/task/"$pid"/stat)
sleep "$window"
threads "$pid" >"$scratch/after"
all1=$(ticks /proc/"$pid"/stat); ui1=$(ticks /proc/"$pid"/task/"$pid"/stat)
wait "$runner" || true

echo "viewer threads over ${window} s (tid name cpu_s):" >&2
join <(sort "$scratch/before") <(sort "$scratch/after") |
  awk -v t="$tick" '{ printf "  %s %s %.2f\n", $1, $2, ($5 - $3) / t }' | sort -k3 -n -r >&2
join <(sort "$scratch/before") <(sort "$scratch/after") |
  awk -v t="$tick" '$2 ~ /^llvmpipe/ { s += ($5 - $3) / t; n++ }
    END { if (n) printf "software OpenGL (llvmpipe) threads: %d, %.2f CPU s\n", n, s }' >&2

ffmpeg_s=$( { /usr/bin/time -f '%U %S' ffmpeg -nostdin -v error -t "$window" -i "$recording" -filter_complex \
  "[0:v:0]scale=360:202[a];[0:v:1]scale=360:202[b]" -map "[a]" -map "[b]" -f null - >/dev/null; } 2>&1 |
  tail -1 | awk '{ print $1 + $2 }')
viewer_s=$(awk -v a="$all0" -v b="$all1" -v t="$tick" 'BEGIN { print (b - a) / t }')
ui_s=$(awk -v a="$ui0" -v b="$ui1" -v t="$tick" 'BEGIN { print (b - a) / t }')
grep dropped_pictures "$scratch/out" >&2 || echo "dropped_pictures: (nothing was playing at the end)" >&2
echo "viewer ${viewer_s} CPU s (UI thread ${ui_s} s), ffmpeg ${ffmpeg_s} CPU s" >&2
awk -v v="$viewer_s" -v f="$ffmpeg_s" 'BEGIN { printf "viewer_cpu_vs_ffmpeg %.2f\n", v / f }'
awk -v u="$ui_s" -v w="$window" 'BEGIN { printf "viewer_ui_thread_share %.2f\n", u / w }'
