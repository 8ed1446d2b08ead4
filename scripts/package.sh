#!/usr/bin/env bash
# The download for players: dist/talent-overlay-<version>-win32.zip with the executable, the user guide in
# Chinese and in English, and SHA256SUMS for the executable. Builds from a clean tree each time; the same
# commit gives the same bytes. Prints the zip's SHA-256 and then, last, the zip's path.
# PACKAGE_BUILD_DIR chooses the build tree (default build/package); SOURCE_DATE_EPOCH the entries' time
# (default: the last commit's time).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

# Debian's own Python, whose zlib is the system's: the deflated bytes depend on it.
PYTHON=/usr/bin/python3
ensure_packages cmake make g++-mingw-w64-i686 python3

version=$(head -n 1 VERSION)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || {
    echo "VERSION holds '$version', not major.minor.patch" >&2
    exit 1
}
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
build=${PACKAGE_BUILD_DIR:-build/package}
stage=$build/stage
zip=$PWD/dist/talent-overlay-$version-win32.zip

step "building talent-overlay.exe $version from a clean tree in $build"
rm -rf "$build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset win32 -B "$build" && cmake --build "$build" -j2 --target talent-overlay; } >"$log" 2>&1; then
    grep -E 'error|Error' "$log" | head -n 40 >&2
    echo "the build failed" >&2
    exit 1
fi

step "packing"
mkdir -p "$stage" dist
cp "$build/talent-overlay.exe" "$stage/"
(cd "$stage" && sha256sum talent-overlay.exe >SHA256SUMS)
# Notepad on a Chinese Windows takes a file without a byte-order mark for code page 936: UTF-8 with a BOM
# and CRLF line ends open correctly everywhere. The English guide quotes the program's Chinese texts too.
for guide in 使用说明.txt README-windows.txt; do
    { printf '\xEF\xBB\xBF'; sed 's/\r*$/\r/' "docs/windows/$guide"; } >"$stage/$guide"
done
rm -f "$zip"
"$PYTHON" - "$zip" "$epoch" "$stage" talent-overlay.exe 使用说明.txt README-windows.txt SHA256SUMS <<'PY'
# Fixed order, the given time and plain file mode 0644 for every entry, no extra fields. The Chinese name
# is UTF-8 with the zip's language-encoding flag set, which Windows' own zip support and the common
# archivers honour (Info-ZIP's unzip only for entries made on Unix, hence that host system).
import sys, time, zipfile
zip_path, epoch, stage, names = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip entry's time cannot be earlier than 1980
with zipfile.ZipFile(zip_path, "w") as archive:
    for name in names:
        entry = zipfile.ZipInfo(name, date_time=stamp)
        entry.create_system = 3
        entry.external_attr = 0o100644 << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        with open(f"{stage}/{name}", "rb") as source:
            archive.writestr(entry, source.read(), compresslevel=9)
PY
sha256sum "$zip" | cut -d ' ' -f 1
echo "$zip"
