#!/usr/bin/env bash
# The README's picture of the main window at 96 and at 144 DPI (100 % and 150 % display scaling) side by
# side: the program under Wine on Xvfb with the prefix at each DPI in turn, each screenshot cropped to the
# window, the two joined into docs/main-window-96-144.png. The prefix is put back afterwards. The last line
# of output is the picture's path.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
source scripts/lib.sh

install_native_tools
ensure_packages g++-mingw-w64-i686
build_quietly win32 || exit 1

source scripts/wine-env.sh
source tests/wine/wine_tests.sh
source tests/wine/dpi_checks.sh
mkdir -p "$WORK"
trap 'stop_started; wine_env_stop' EXIT
# Always a display of its own: each DPI needs the display started again, and a desktop's would show more.
unset DISPLAY
wine_env_start || exit 1

crops=()
for dpi in 96 144; do
    wine_dpi_set "$dpi" || exit 1
    step "the main window at $dpi DPI"
    start_program
    rect=$(drive rect "$MAIN_TITLE")
    read -r left top right bottom <<<"$rect"
    [[ $bottom =~ ^[0-9]+$ ]] || { echo "no main window at $dpi DPI: $rect" >&2; exit 1; }
    await_still_window "$WORK/main-$dpi.png" "$rect" || { echo "the window did not settle" >&2; exit 1; }
    convert "$WORK/main-$dpi.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
        "$WORK/main-$dpi-crop.png"
    crops+=("$WORK/main-$dpi-crop.png")
    stop_started
done
wine_dpi_restore

picture=$PWD/docs/main-window-96-144.png
# Tops aligned, a gap between, a margin round both; no time stamps, so that an unchanged window gives the
# same file.
convert "${crops[0]}" -size 24x1 xc:white "${crops[1]}" -background white -gravity north +append \
    -bordercolor white -border 12 -strip "$picture"
echo "$picture"
