#!/usr/bin/env bash
# The program's main job on this machine: the simulated game runs a mid-match fight, the program attaches to
# it with a talent (default 砍倒) and draws its overlay for a few seconds; then a screenshot of the screen is
# saved, and beside it the picture Windows' compositor would show (see composite_overlay). The last two lines
# of output are the two pictures' paths, the screenshot last. With DISPLAY set (a Linux desktop) the run is
# shown there live; otherwise it runs on Xvfb. Nothing is left running.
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
# game. Windows shows the game there. The picture it would show, from two screenshots: inside the overlay's
# rectangle, the shot with the overlay where it drew (pixels with a channel brighter than its black) and the shot without it
# elsewhere; outside, the shot with the overlay. The thin dark edge of each glyph counts as cleared, and so
# shows the game.
composite_overlay() {
    local without=$1 with=$2 out=$3 left top right bottom region
    read -r left top right bottom <<<"$(drive rect VORUZA)"
    region="$((right - left))x$((bottom - top))+$left+$top"
    convert "$with" \( "$without" -crop "$region" +repage \) \( "$with" -crop "$region" +repage \) \
        \( -clone 2 -separate -evaluate-sequence Max -threshold 12% \) \( -clone 1-3 -composite \) -delete 1-3 \
        -geometry "+$left+$top" -composite "$out"
}

source scripts/wine-env.sh
source tests/wine/wine_tests.sh
mkdir -p "$WORK"
trap 'stop_started; wine_env_stop' EXIT
wine_env_start || exit 1

step "starting the simulated game"
start_game gamesim/scenarios/midgame.txt || {
    echo "the simulated game did not start" >&2
    exit 1
}
step "starting the program and attaching with $talent"
start_program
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
composited=$PWD/build/demo-overlay-composited.png
composite_overlay "$without" "$shot" "$composited"
tell_game exit
await_exit "$program_pid" 30
program_pid=""
step "the program ended with exit code $exit_code when the game ended"
echo "$composited"
echo "$shot"
