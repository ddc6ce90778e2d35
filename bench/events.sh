#!/usr/bin/env bash
# event_recall and event_precision: `kx480-tool events` against the simulator's own list of the
# braking and bumps it wrote into the G-sensor samples, over 20 one-minute recordings (seeds
# 1-20). A listed bump matches a found impact, a listed braking a found harsh manoeuvre, within
# one second. Usage: bench/events.sh [BIN_DIR]
set -euo pipefail
bin=${1:-build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for seed in $(seq 1 20); do
  file="$work/REC_20240307_09$(printf '%02d' "$seed")00_1.avi"
  "$bin/kx480-tool" gen "$file" --channels 1 --audio none --seconds 60 --fps 5 --size 160x96 \
    --seed "$seed" --print-events | tail -n +2 > "$work/$seed.listed"
  "$bin/kx480-tool" events "$file" | tail -n +2 > "$work/$seed.found"
done
python3 - "$work" <<'PY'
import sys, os
work = sys.argv[1]
want = {"bump": "impact", "braking": "harsh"}
listed_total = found_total = listed_hit = found_hit = 0
for seed in range(1, 21):
    listed = [l.strip().split(",") for l in open(os.path.join(work, f"{seed}.listed")) if l.strip()]
    found = [l.strip().split(",") for l in open(os.path.join(work, f"{seed}.found")) if l.strip()]
    listed = [(int(t), k) for t, k in listed]
    found = [(int(f[1]), f[2]) for f in found]
    used = set()
    for t, k in listed:
        match = [i for i, (ft, fk) in enumerate(found) if i not in used and fk == want[k] and abs(ft - t) <= 1000]
        if match:
            used.add(match[0])
            listed_hit += 1
    listed_total += len(listed)
    found_total += len(found)
    found_hit += len(used)
    for i, (ft, fk) in enumerate(found):
        if i not in used:
            print(f"seed {seed}: found {fk} at {ft} ms matches nothing listed", file=sys.stderr)
print(f"events: {listed_hit}/{listed_total} listed found, {found_hit}/{found_total} found listed", file=sys.stderr)
print(f"event_recall {listed_hit / max(listed_total, 1):.3f}")
print(f"event_precision {found_hit / max(found_total, 1):.3f}")
PY
