#!/usr/bin/env bash
# export_copy_vs_ffmpeg and export_side_vs_ffmpeg: `kx480-tool export` of a 30 s range from the
# middle of a two-channel 1080p recording (the in-point half-way between two key frames), against
# FFmpeg doing the same in the same run. The front clip is measured against `ffmpeg -ss -t -c copy`
# of the same range (FFmpeg starts at the key frame before and re-encodes nothing); the
# side-by-side clip against FFmpeg's hstack filter encoding with the same libx264 preset and CRF
# as the export's defaults (veryfast, 20) and libx264's own choice of threads in both. Both keep
# the sound (copied). Wall time, best of KX_BENCH_ROUNDS runs of each in turn (copy: 5, side by
# side: 2).
# Usage: bench/export.sh BIN_DIR RECORDING
set -euo pipefail
bin=$1
recording=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
from_ms=15500
to_ms=45500

ratio() {  # ratio NAME OURS_NS FFMPEG_NS
  echo "$1: kx480-tool $(( $2 / 1000000 )) ms, ffmpeg $(( $3 / 1000000 )) ms" >&2
  awk -v a="$2" -v b="$3" -v n="$1" 'BEGIN { printf "%s %.2f\n", n, a / b }'
}

# pair NAME ROUNDS -- OURS... -- FFMPEG...: runs the two commands in turn ROUNDS times (so that a
# change in the machine's load falls on both) and prints "NAME RATIO" of their best wall times.
pair() {
  local name=$1 rounds=$2 ours=() ref=() best_a="" best_b="" t0 t1 t
  shift 3
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  ref=("$@")
  for _ in $(seq "$rounds"); do
    t0=$(date +%s%N); "${ours[@]}" >/dev/null; t1=$(date +%s%N); t=$(( t1 - t0 ))
    if [ -z "$best_a" ] || [ "$t" -lt "$best_a" ]; then best_a=$t; fi
    t0=$(date +%s%N); "${ref[@]}" >/dev/null; t1=$(date +%s%N); t=$(( t1 - t0 ))
    if [ -z "$best_b" ] || [ "$t" -lt "$best_b" ]; then best_b=$t; fi
  done
  ratio "$name" "$best_a" "$best_b"
}

cat "$recording" >/dev/null
ss=$(awk -v v=$from_ms 'BEGIN { printf "%.3f", v / 1000 }')
t=$(awk -v a=$from_ms -v b=$to_ms 'BEGIN { printf "%.3f", (b - a) / 1000 }')

pair export_copy_vs_ffmpeg "${KX_BENCH_ROUNDS:-5}" \
  -- "$bin/kx480-tool" export "$recording" --from $from_ms --to $to_ms -o "$work/front.mp4" \
  -- ffmpeg -v error -y -ss "$ss" -t "$t" -i "$recording" -map 0:v:0 -map 0:a -c copy "$work/front-ffmpeg.mp4"

pair export_side_vs_ffmpeg "${KX_BENCH_ROUNDS:-2}" \
  -- "$bin/kx480-tool" export "$recording" --from $from_ms --to $to_ms --layout side -o "$work/side.mp4" \
  -- ffmpeg -v error -y -ss "$ss" -t "$t" -i "$recording" -filter_complex "[0:v:0][0:v:1]hstack[v]" -map "[v]" \
     -map 0:a -c:a copy -c:v libx264 -preset veryfast -crf 20 -movflags +faststart "$work/side-ffmpeg.mp4"
