#!/usr/bin/env bash
# The download for players: dist/talent-overlay-<version>-win32.zip, whose one folder
# talent-overlay-<version>/ holds the executable, the user guide in Chinese and in English (their
# "@VERSION@" filled in from VERSION), and SHA256SUMS for the executable. Builds in a fresh build tree each
# time, from the working tree as it is (uncommitted changes included); the same commit gives the same bytes.
# Prints the zip's SHA-256 and then, last, the zip's path.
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
folder=talent-overlay-$version
stage=$build/stage/$folder
zip=$PWD/dist/talent-overlay-$version-win32.zip

step "building talent-overlay.exe $version in a fresh build tree, $build"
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
# The version comes from VERSION, like the executable's, so the guide cannot name another.
for guide in 使用说明.txt README-windows.txt; do
    { printf '\xEF\xBB\xBF'; sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' "docs/windows/$guide"; } \
        >"$stage/$guide"
done
rm -f "$zip"
"$PYTHON" - "$zip" "$epoch" "$stage" "$folder" talent-overlay.exe 使用说明.txt README-windows.txt SHA256SUMS <<'PY'
# Fixed order, the given time and plain file mode 0644 for every entry, no extra fields. Every entry lies in
# the one folder, so unpacking does not scatter the files; the folder has no entry of its own, unpacking makes
# it. The Chinese name is UTF-8 with the zip's language-encoding flag set, which Windows' own zip support and
# the common archivers honour (Info-ZIP's unzip only for entries made on Unix, hence that host system).
import sys, time, zipfile
zip_path, epoch, stage, folder, names = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:]
stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip entry's time cannot be earlier than 1980
with zipfile.ZipFile(zip_path, "w") as archive:
    for name in names:
        entry = zipfile.ZipInfo(f"{folder}/{name}", date_time=stamp)
        entry.create_system = 3
        entry.external_attr = 0o100644 << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        with open(f"{stage}/{name}", "rb") as source:
            archive.writestr(entry, source.read(), compresslevel=9)
PY
sha256sum "$zip" | cut -d ' ' -f 1
echo "$zip"
