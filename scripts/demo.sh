#!/usr/bin/env bash
# The program's main job on this machine: the simulated game runs a mid-match fight, the program attaches to
# it with a talent (default 砍倒) and draws its overlay for a few seconds; then a screenshot of the screen is
# saved, and beside it the picture Windows' compositor would show (see composite_overlay). The last two lines
# of output are the two pictures' paths, the screenshot last. With DISPLAY set (a Linux desktop) the run is
# shown there live; otherwise it runs on Xvfb. Nothing is left running. The program runs with the tests'
# d3d9.dll (tests/wine/d3d9_faults.cpp), which saves its back buffer; Wine's own is back in place at the end.
#
#   scripts/demo.sh [砍倒|致命一击|没带以上天赋] [seconds]
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

talent=${1:-砍倒}
seconds=${2:-5}
case $talent in
砍倒 | 致命一击 | 没带以上天赋) ;;
*)
    echo "usage: scripts/demo.sh [砍倒|致命一击|没带以上天赋] [seconds]" >&2
    exit 2
    ;;
esac

install_native_tools
ensure_packages g++-mingw-w64-i686
build_quietly win32 || exit 1

# Under Wine there is no compositor: the overlay is opaque black where its back buffer was cleared, over the
# game. Windows blends the back buffer over the game as premultiplied alpha: shown = overlay + game x (1 -
# alpha). The picture it would show: inside the overlay's rectangle, that blend of the back buffer read at a
# Present with the screenshot taken before the overlay was made; outside, the screenshot with the overlay.
composite_overlay() {
    local without=$1 with=$2 back=$3 out=$4 left top right bottom region
    read -r left top right bottom <<<"$(drive rect VORUZA)"
    region="$((right - left))x$((bottom - top))+$left+$top"
    convert "$with" \( "$without" -crop "$region" +repage \( "$back" -alpha extract -negate \) \
        -compose Multiply -composite \( "$back" -alpha off \) -compose Plus -composite \) \
        -geometry "+$left+$top" -compose Over -composite "$out"
}

source scripts/wine-env.sh
source tests/wine/wine_tests.sh
source tests/wine/device_loss_checks.sh
mkdir -p "$WORK"
trap 'stop_started; put_back_wine_d3d9; wine_env_stop' EXIT
wine_env_start || exit 1
put_faults_d3d9_in_system_folder

step "starting the simulated game"
start_game gamesim/scenarios/midgame.txt || {
    echo "the simulated game did not start" >&2
    exit 1
}
step "starting the program and attaching with $talent"
start_program_with_faults
# The game alone: what shows through wherever the overlay's back buffer was cleared to alpha 0.
without=$PWD/build/demo-without-overlay.png
import -window root "$without"
attach_with_talent "$talent" || {
    echo "the overlay did not appear" >&2
    exit 1
}
shot=$PWD/build/demo-overlay.png
step "waiting for the first frames (Direct3D starts slowly under emulation)"
await_panel "$shot" || echo "the panel did not show within five minutes" >&2
step "letting the overlay run for ${seconds}s"
sleep "$seconds"
import -window root "$shot"
back=$PWD/build/demo-back-buffer.png
rm -f "$back"
command_device "capture $(winpath "$back")"
await_device_log 0 '^capture ' >/dev/null
grep -q '^capture 0x00000000 ' "$DEVICE_LOG" || {
    echo "the back buffer was not saved: $(grep '^capture ' "$DEVICE_LOG")" >&2
    exit 1
}
composited=$PWD/build/demo-overlay-composited.png
composite_overlay "$without" "$shot" "$back" "$composited"
tell_game exit
await_exit "$program_pid" 30
program_pid=""
step "the program ended with exit code $exit_code when the game ended"
echo "$composited"
echo "$shot"
