#!/usr/bin/env bash
# Cross-builds FreeType for the Windows simulator from Debian's own source package.
# The source comes through a private apt source list under the output folder, so the
# machine's apt setup stays untouched. Usage: build-freetype-mingw.sh OUTDIR
# Result: OUTDIR/prefix with include/freetype2, lib/libfreetype.a and its pkg-config file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
prefix="$out/prefix"
if [ -f "$prefix/lib/libfreetype.a" ]; then exit 0; fi
apt_dir="$out/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$out/src"
cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt_opts=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update >/dev/null
# The same version as the native libfreetype-dev, so glyph pixels match across targets.
version=$(dpkg-query -W -f='${Version}\n' libfreetype-dev 2>/dev/null | head -n 1 || true)
cd "$out/src"
if [ -n "$version" ]; then
  apt-get "${apt_opts[@]}" source --download-only "freetype=$version" >/dev/null
else
  apt-get "${apt_opts[@]}" source --download-only freetype >/dev/null
fi
rm -rf freetype-src && dpkg-source -x --no-check ./*.dsc freetype-src >/dev/null
cmake -S freetype-src -B build -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw.cmake" -DCMAKE_CROSSCOMPILING_EMULATOR= \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON -DCMAKE_C_FLAGS="-ffp-contract=off" >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
cmake --install build >/dev/null
echo "FreeType for mingw in $prefix"
