#!/bin/sh
# Prints the share of one core and the resident memory of the viewer in a window while it
# waits, with a sound device open (SDL's dummy driver, which consumes sound at real time, so
# the mixer runs): on the main screen, at the key prompt after a text file, and on the last
# page of the roster. The virtual X server has a 1280x1024 desktop, as a user's would. The
# goal is under 1 % of one core and 20 MiB in each state.
#
#   bench/frontend_cpu.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/. The viewer runs in a copy of the demo pack with "n" typed at
# its device menu (no music), and once more with "d" (the music playing) for comparison.
# Needs xvfb-run and xdotool.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
viewer=$build/viewer/morvanti
[ -x "$viewer" ] || { echo "frontend_cpu: no viewer at $viewer (build first)" >&2; exit 1; }
for tool in xvfb-run xdotool; do
    command -v $tool >/dev/null || { echo "frontend_cpu: $tool is not installed" >&2; exit 1; }
done
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# The pack as the build made it, with its tunes and pictures.
cp "$build"/examples/pack/* "$folder"/
seconds=10

cat >"$folder/run.sh" <<SCRIPT
cd "$folder"
SDL_AUDIODRIVER=dummy "$viewer" >/dev/null 2>&1 &
pid=\$!
id=\$(xdotool search --sync --onlyvisible --name '^morvanti\$' | head -1)
xdotool windowfocus --sync \$id
# The nanoseconds every thread has run (the scheduler's count, finer than clock ticks), and
# over the next $seconds seconds the share of a core and the resident KiB.
runtime() { cat /proc/\$pid/task/*/schedstat | awk '{ns += \$1} END {printf "%.0f", ns}'; }
measure() {
    sleep 2
    before=\$(runtime)
    sleep $seconds
    after=\$(runtime)
    echo "\$1 \$before \$after \$(awk '/VmRSS/ {print \$2}' /proc/\$pid/status)"
}
sleep 1.5
xdotool key \$1
measure main
xdotool key Return
measure prompt
xdotool key space
sleep 1
# The roster's pages take about 25 seconds before the last one waits for a key.
xdotool key F5
sleep 28
measure roster
xdotool key space
sleep 1
xdotool key Escape
wait \$pid || true
SCRIPT

report() {  # $1: the key typed at the device menu, $2: what it means
    xvfb-run -a -s '-screen 0 1280x1024x24' sh "$folder/run.sh" "$1" | while read -r state before after rss; do
        case $state in
            main) what="main screen" ;;
            prompt) what="key prompt after a text file" ;;
            roster) what="roster, last page" ;;
            *) continue ;;
        esac
        awk -v b="$before" -v a="$after" -v rss="$rss" -v s=$seconds -v what="$what, $2" \
            'BEGIN { printf "%-48s %5.2f %% of one core, %4.1f MiB resident\n", what ":", (a - b) / 1e7 / s, rss / 1024 }'
    done
}

echo "morvanti in a window on a 1280x1024 desktop, SDL's dummy sound device, ${seconds} s each:"
report n "no music"
report d "music playing"
