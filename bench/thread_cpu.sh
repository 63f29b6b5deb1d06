# What the two CPU benchmarks share, sourced by them: a program started in a window on a virtual
# X server or in a terminal (a pane of a private tmux server), keys typed into it, and the share
# of one core that each of its threads used over a number of seconds. The threads are told apart
# by name: the front end's (the program's own name), "program", "timer" and SDL's sound thread
# ("SDLAudio..."). A share is the scheduler's count of nanoseconds run, finer than clock ticks;
# the wake-ups are the thread's voluntary context switches, each a sleep that ended. On a slower
# machine a wake-up costs more, so the wake-ups per second say as much as the share.
#
# A benchmark calls `bench_start` for `program` (the binary), `folder` (where it runs, scratch
# files of the measurement too) and `seconds`, and exports them; it defines a function `tour` that walks the states with
# `press KEY...`, `pause SECONDS` and `measure STATE-NAME`, and calls `run_in_window` and
# `run_in_terminal`; run with --in-window, it calls `window_tour` instead. Key names are tmux's
# (Enter, Space, Escape, F2, Down, a); the window translates them for xdotool.

settle=2  # seconds a state is left alone before it is measured

# bench_start NAME PROGRAM [BUILD_DIR]: `build` (BUILD_DIR, by default the tree's build/),
# `program` (PROGRAM inside it), a fresh `folder` removed at the end, and `seconds`
# (BENCH_SECONDS, 10); stops with a line naming the benchmark when the program or a tool is
# missing.
bench_start() {
    build=${3:-$(cd "$(dirname "$0")/.." && pwd)/build}
    case $build in /*) ;; *) build=$(pwd)/$build ;; esac
    program=$build/$2
    [ -f "$program" ] && [ -x "$program" ] || { echo "$1: no program at $program (build first)" >&2; exit 1; }
    for tool in xvfb-run xdotool tmux; do
        command -v $tool >/dev/null || { echo "$1: $tool is not installed" >&2; exit 1; }
    done
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
    seconds=${BENCH_SECONDS:-10}
}

# thread_snapshot PID: one line a thread: its id, name, nanoseconds run and sleeps so far.
thread_snapshot() {
    for task in /proc/"$1"/task/*; do
        name=$(tr ' ' _ <"$task/comm" 2>/dev/null) || continue
        ran=$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null) || continue
        slept=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null) || continue
        echo "${task##*/} $name $ran $slept"
    done
}

# thread_report STATE BEFORE AFTER SECONDS RSS_KIB: one line with the whole share, each
# thread's share and wake-ups per second, and the resident memory.
thread_report() {
    awk -v state="$1" -v s="$4" -v rss="$5" -v front="$(basename "$program")" '
        function kind(name) {
            if (name == front) return "front end"
            if (name == "program" || name == "timer") return name
            if (name ~ /^SDLAudio/) return "sound"
            return name
        }
        NR == FNR { ran[$1] = $3; slept[$1] = $4; next }
        {
            k = kind($2)
            if (!(k in share)) order[++kinds] = k
            share[k] += ($3 - ran[$1]) / 1e7 / s
            wakes[k] += ($4 - slept[$1]) / s
            total += ($3 - ran[$1]) / 1e7 / s
            allWakes += ($4 - slept[$1]) / s
        }
        END {
            line = sprintf("  %-30s %5.2f %% %4.0f/s  ", state ":", total, allWakes)
            for (i = 1; i <= kinds; ++i)
                line = line sprintf(" %s %.2f (%.0f/s)", order[i], share[order[i]], wakes[order[i]])
            printf "%s   %.1f MiB\n", line, rss / 1024
        }' "$2" "$3"
}

# measure STATE: leaves the program alone for a moment, then reports over `seconds`.
measure() {
    sleep "$settle"
    thread_snapshot "$pid" >"$folder/before"
    sleep "$seconds"
    thread_snapshot "$pid" >"$folder/after"
    thread_report "$1" "$folder/before" "$folder/after" "$seconds" \
        "$(awk '/VmRSS/ {print $2}' /proc/"$pid"/status)"
}

pause() { sleep "$1"; }

# The window: the benchmark again under xvfb-run, where it calls window_tour.
run_in_window() {  # $1: the screen's size, WIDTHxHEIGHT
    xvfb-run -a -s "-screen 0 ${1}x24" sh "$0" --in-window
}

# The tour typed by xdotool into the program's window.

window_tour() {
    cd "$folder"
    SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
    pid=$!
    id=$(xdotool search --sync --onlyvisible --name "^$(basename "$program")\$" | head -1)
    xdotool windowfocus --sync "$id"
    press() {
        for key in "$@"; do
            case $key in
                Enter) key=Return ;;
                Space) key=space ;;
            esac
            xdotool key "$key"
            sleep 0.1
        done
    }
    tour
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
}

# The terminal: an 80x25 pane of a private tmux server, no display in sight.
run_in_terminal() {
    server=bench-$$
    tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -s bench -c "$folder" \
        "exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '$program' 2>/dev/null"
    pid=$(tmux -L "$server" display -p -t bench '#{pane_pid}')
    press() {
        for key in "$@"; do
            tmux -L "$server" send-keys -t bench "$key"
            sleep 0.1
        done
    }
    sleep 0.5
    tour
    tmux -L "$server" kill-server 2>/dev/null || true
}

# What the machine itself costs at the form editor's paces (bench/pace_floor.cpp), in a pane of
# the same size, so that a state's figure can be read against the least it could be here.
pace_floor_in_terminal() {  # $1: the floor program
    if [ ! -x "$1" ]; then
        echo "  (no $1 to measure the floor with: build the benchmarks)"
        return 0
    fi
    server=floor-$$
    tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -s floor -c "$folder" \
        "'$1' $seconds 2>'$folder/floor'; tmux wait-for -S done"
    tmux -L "$server" wait-for done
    tmux -L "$server" kill-server 2>/dev/null || true
    cat "$folder/floor"
}
