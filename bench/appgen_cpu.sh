#!/bin/sh
# Prints the share of one core that the generator uses in each state where it waits for a key,
# thread by thread with their wake-ups per second, and its resident memory: in a window on a
# virtual X server and in an 80x25 terminal (a tmux pane), both with SDL's dummy sound device,
# which takes sound at real time, so the mixer runs as with a real one. The states: the menu
# loop, which polls the keyboard without pause; a courier's application through its intro page,
# the form editor with its spinner turning, the question to quit it, the save question and the
# abbreviation prompt, and the closing screen with its flashing "Press any key". The goal is
# under 1 % of one core in every state on a 2.6 GHz machine. Last, what the machine itself costs at
# the form editor's paces (its spinner changes the screen 50 times a second, the timer ticks,
# the sound device takes its buffers), for comparison with the form editor's figure.
#
#   bench/appgen_cpu.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/; the generator is its appgen/appgen, the floor program its
# bench/bench_pace_floor. BENCH_SECONDS sets the length of a measurement (10 s).
# Needs xvfb-run, xdotool and tmux.
set -eu
. "$(dirname "$0")/thread_cpu.sh"
if [ "${1:-}" != --in-window ]; then
    bench_start appgen_cpu appgen/appgen "${1:-}"
    export program folder seconds
fi

tour() {
    # Title 1.2 s up, 1.5 s shown, 1.2 s down; the menu 1.2 s up; the sweep 0.75 s.
    pause 6
    measure "menu"
    press c
    measure "intro page"
    press Space
    measure "form editor"
    press Escape
    measure "question to quit"
    press n
    # Enter on each of the 18 answer lines of General Info and the 3 of the courier's form; a
    # blank for the abbreviation of the handle, which the abbreviation prompt asks for again.
    press Enter Enter Space Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter \
        Enter Enter Enter Enter Enter Enter Enter Enter
    measure "save question"
    press y
    measure "abbreviation prompt"
    press j d x
    measure "closing screen"
    press Space
    pause 1
    press Escape
    pause 3  # the goodbye screen and its fade
    rm -f "$folder"/COURAPP.*
}

if [ "${1:-}" = --in-window ]; then
    window_tour
    exit 0
fi

echo "$(basename "$program"), ${seconds} s a state: share of one core, wake-ups a second, then each thread's"
echo "in a window on a 1024x768 desktop, SDL's dummy sound device:"
run_in_window 1024x768
echo "in an 80x25 terminal (tmux), SDL's dummy sound device:"
run_in_terminal
pace_floor_in_terminal "$build/bench/bench_pace_floor"
