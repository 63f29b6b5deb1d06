#!/bin/sh
# Prints the share of one core that the viewer uses in each state where it waits for a key,
# thread by thread with their wake-ups per second, and its resident memory: in a window on a
# virtual X server with a 1280x1024 desktop, and in an 80x25 terminal (a tmux pane). Both have
# SDL's dummy sound device, which takes sound at real time, so the mixer runs as with a real
# one. The goal is under 1 % of one core in every state on a 2.6 GHz machine, and 20 MiB.
#
#   bench/frontend_cpu.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/. The viewer runs in a copy of the demo pack, with "n" typed at
# its device menu (no music); one more run with "d" measures the main screen with the music
# playing, for comparison. BENCH_SECONDS sets the length of a measurement (10 s). Needs
# xvfb-run, xdotool and tmux.
set -eu
. "$(dirname "$0")/thread_cpu.sh"
if [ "${1:-}" != --in-window ]; then
    bench_start frontend_cpu viewer/morvanti "${1:-}"
    # The pack as the build made it, with its tunes and pictures.
    cp "$build"/examples/pack/* "$folder"/
    tour_kind=all
    export program folder seconds tour_kind
fi

tour() {
    pause 1  # the banner, then a second's pause before the device menu
    measure "device menu"
    if [ "$tour_kind" = music ]; then
        press d
        measure "main screen, music playing"
        press Escape
        pause 4  # the music fades out
        return
    fi
    press n
    measure "main screen"
    press Enter  # the list's first entry, the pack's read-me
    pause 2
    measure "key prompt after a text file"
    press Space F2
    measure "extension mask editor"
    press g i f Enter  # the first picture
    pause 3
    measure "a picture"
    press Space
    pause 1
    press F5
    pause 28  # the roster's pages, about 25 seconds before the last one waits for a key
    measure "roster, last page"
    press Space
    pause 1
    press Escape
    pause 2
}

if [ "${1:-}" = --in-window ]; then
    window_tour
    exit 0
fi

echo "morvanti, ${seconds} s a state: share of one core, wake-ups a second, then each thread's"
echo "in a window on a 1280x1024 desktop, SDL's dummy sound device:"
run_in_window 1280x1024
tour_kind=music run_in_window 1280x1024 | grep music
echo "in an 80x25 terminal (tmux), SDL's dummy sound device:"
run_in_terminal
tour_kind=music run_in_terminal | grep music
