#!/usr/bin/env bash
# The program's main job on this machine: the simulated game runs a mid-match fight, the program attaches to
# it with a talent (default 砍倒) and draws its overlay for a few seconds; then a screenshot of the screen is
# saved. The last line of output is the screenshot's path. With DISPLAY set (a Linux desktop) the run is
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
tell_game exit
await_exit "$program_pid" 30
program_pid=""
step "the program ended with exit code $exit_code when the game ended"
echo "$shot"
