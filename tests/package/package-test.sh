#!/usr/bin/env bash
# package-test.sh BUILD_DIR: makes the Debian package of BUILD_DIR, checks its metadata and
# lintian, unpacks it with dpkg -x into a scratch root and runs the programs from there.
set -euo pipefail
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/out/kx480-viewer_*.deb)
echo "package: $(basename "$deb") $(stat -c %s "$deb") bytes"

# Depends: the shared libraries' packages (dpkg-shlibdeps) and the programs and data used at run time.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in dosfstools mtools fonts-noto-cjk 'libavcodec59' 'libavfilter8' 'libqt6widgets6' 'libc6 (>='; do
  [[ $depends == *"$p"* ]] || fail "Depends lacks $p"
done

lintian --fail-on error "$deb" | tee "$scratch/lintian.txt" || fail "lintian reports errors"

root="$scratch/root"
dpkg -x "$deb" "$root"
usr="$root/usr"
for f in bin/kx480-viewer bin/kx480-tool share/kx480-viewer/lang/English.lng share/kx480-viewer/map/map.htm \
         share/applications/kx480-viewer.desktop share/icons/hicolor/48x48/apps/kx480-viewer.png \
         share/icons/hicolor/256x256/apps/kx480-viewer.png share/man/man1/kx480-tool.1.gz \
         share/man/man1/kx480-viewer.1.gz share/bash-completion/completions/kx480-tool; do
  [ -s "$usr/$f" ] || fail "the package lacks /usr/$f"
done
ls "$usr"/lib/*/kx480-viewer/kx480-media.so >/dev/null 2>&1 ||
  fail "the package lacks the media module"
appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
desktop-file-validate "$usr/share/applications/kx480-viewer.desktop" || fail "desktop-file-validate"

# The programs from the scratch root: nothing of the build tree is on their paths.
cd "$scratch"
tool="$usr/bin/kx480-tool"
"$tool" gen "$scratch/REC_20240307_090500_2.avi" --seconds 2 --size 320x180 --rear-size 320x180 >/dev/null ||
  fail "kx480-tool gen from the package"
info=$("$tool" info "$scratch/REC_20240307_090500_2.avi") || fail "kx480-tool info from the package"
echo "$info"
grep -q '^frames_0=[1-9]' <<<"$info" || fail "info shows no frames of channel 0"
"$tool" gen-card "$scratch/card.img" --size 256M --recordings 2 --seconds 3 >/dev/null || fail "kx480-tool gen-card"
# The format's messages come from the installed English table ("string N" without it).
format=$("$tool" card format "$scratch/card.img" --label KX480 2>&1) || fail "kx480-tool card format: $format"
echo "$format"
grep -q '^string [0-9]' <<<"$format" && fail "the tool found no language table in the package"
"$tool" gen-card "$scratch/card.img" --size 256M --recordings 2 --seconds 3 >/dev/null || fail "kx480-tool gen-card"

shot="$scratch/shot.png"
out=$(KX480_ONLINE=0 xvfb-run -a -s "-screen 0 1280x800x24" "$usr/bin/kx480-viewer" --card "$scratch/card.img" \
        --screenshot "$shot" --quit-after 14 2>"$scratch/viewer.err") || { cat "$scratch/viewer.err"; fail "the viewer"; }
echo "$out"
[ -s "$shot" ] || fail "no screenshot"
grep -q '^dropped_pictures: ' <<<"$out" || fail "the viewer played no recording of the card"
echo "screenshot: $(identify -format '%wx%h, %k colours' "$shot")"
echo "ok"
