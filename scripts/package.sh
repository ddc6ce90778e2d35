#!/usr/bin/env bash
# Builds the Debian package of KX480 Viewer: a Release build of the programs in build/package,
# installed and packed by CPack into build/kx480-viewer_VERSION_ARCH.deb, then checked with
# lintian. Install it with: sudo apt install ./build/kx480-viewer_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
tree=build/package
# -O2 as Debian builds its packages (GCC 12 at -O3 warns falsely about overlapping copies in
# std::string concatenation, and warnings are errors here).
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKX_TESTS=OFF -DKX_BENCH=OFF >/dev/null
cmake --build "$tree" --parallel "$(nproc)"
(cd "$tree" && cpack -G DEB -B "$PWD/..")
rm -rf build/_CPack_Packages
deb=$(ls -t build/kx480-viewer_*.deb | head -n 1)
echo "Package: $deb"
lintian --fail-on error "$deb"
