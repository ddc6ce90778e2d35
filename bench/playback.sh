#!/usr/bin/env bash
# The playback benchmarks: one "name value" line each on stdout (details on stderr). Each
# compares the player with FFmpeg doing the same work in the same process, on a minute of a
# two-channel recording (front 1920x1080, rear 1280x720, sound), made once and kept.
#   bench/playback.sh [decode first seek cpu drift rss foreign]   (all when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF >/dev/null
cmake --build build-bench --parallel "$(nproc)" --target kx480-tool kx_bench_playback >/dev/null

data=build-bench/bench-data
mkdir -p "$data"
recording="$data/REC_20240307_091000_2.avi"
if [ ! -s "$recording" ]; then
  build-bench/bin/kx480-tool gen "$recording" --channels 2 --audio aac --seconds 60 --fps 30 \
    --size 1920x1080 --rear-size 1280x720 --threads "$(nproc)" >/dev/null
fi

benchmarks=("$@")
[ ${#benchmarks[@]} -gt 0 ] || benchmarks=(decode first seek cpu drift rss foreign)
# Each runs in a process of its own, so that one's memory and threads do not weigh on the next.
for b in "${benchmarks[@]}"; do
  [ "$b" = foreign ] && continue
  build-bench/bin/kx_bench_playback "$b" "$recording"
done

# Files other writers make, from FFmpeg's own encoders and muxers: a 1080p MJPEG AVI, a 1080p
# H.264 MP4 (with B-frames), and an OpenDML AVI of 2 GiB (the MJPEG pictures copied over and
# over, so that making it takes seconds).
if [[ " ${benchmarks[*]} " == *" foreign "* ]]; then
  mjpeg="$data/mjpeg-1080p.avi" mp4="$data/h264-1080p.mp4" odml="$data/opendml-2g.avi"
  [ -s "$mjpeg" ] || ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=20 \
    -c:v mjpeg -q:v 3 "$mjpeg"
  [ -s "$mp4" ] || ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=20 \
    -f lavfi -i sine=frequency=440:duration=20 -c:v libx264 -preset veryfast -g 60 -c:a aac "$mp4"
  [ -s "$odml" ] || ffmpeg -nostdin -v error -stream_loop -1 -i "$mjpeg" -c copy -fs $((2 << 30)) "$odml"
  build-bench/bin/kx_bench_playback decode "$mjpeg" decode_vs_ffmpeg_mjpeg
  build-bench/bin/kx_bench_playback decode "$mp4" decode_vs_ffmpeg_mp4
  build-bench/bin/kx_bench_playback seek "$odml" seek_vs_ffmpeg_opendml
fi
