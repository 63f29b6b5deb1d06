#!/bin/sh
# Prints the CPU share of the generator in a window over 10 seconds of its menu loop, which
# polls the keyboard without pause, under a virtual X server: once without a sound device,
# once with SDL's dummy device (which consumes sound at real time, so the mixer runs). The
# measurement starts once the title, the menu's fade-in and the bar sweep are over. Then the
# same for the form editor waiting in General Info with its spinner turning. The goal is
# under 3 % of one core, under 1 % the aim.
#
#   bench/appgen_cpu.sh [BINARY]
#
# BINARY defaults to build/appgen/appgen. Needs xvfb-run and xdotool.
set -eu
binary=${1:-build/appgen/appgen}
case $binary in /*) ;; *) binary=$(pwd)/$binary ;; esac
[ -x "$binary" ] || { echo "appgen_cpu: no program at $binary (build first)" >&2; exit 1; }
for tool in xvfb-run xdotool; do
    command -v $tool >/dev/null || { echo "appgen_cpu: $tool is not installed" >&2; exit 1; }
done
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

measure() {  # $1: SDL_AUDIODRIVER or empty; $2: keys typed once the menu is up, or empty
    cat >"$folder/run.sh" <<SCRIPT
cd "$folder"
${1:+SDL_AUDIODRIVER=$1 }"$binary" >/dev/null 2>&1 &
pid=\$!
id=\$(xdotool search --sync --onlyvisible --name '^$(basename "$binary")\$' | head -1)
xdotool windowfocus --sync \$id
# Title 1.2 s up, 1.5 s shown, 1.2 s down; the menu 1.2 s up; the sweep 0.75 s.
sleep 8
${2:+xdotool key --delay 1500 $2; sleep 2}
before=\$(awk '{print \$14 + \$15}' /proc/\$pid/stat)
sleep 10
after=\$(awk '{print \$14 + \$15}' /proc/\$pid/stat)
rss=\$(awk '/VmRSS/ {print \$2}' /proc/\$pid/status)
kill -TERM \$pid
wait \$pid || true
echo "\$before \$after \$rss"
SCRIPT
    set -- $(xvfb-run -a -s '-screen 0 1024x768x24' sh "$folder/run.sh")
    awk -v b="$1" -v a="$2" -v rss="$3" -v hz="$(getconf CLK_TCK)" -v what="$label" \
        'BEGIN { printf "%-28s %5.2f %% of one core, %d MiB resident\n", what, (a - b) * 100 / hz / 10, rss / 1024 }'
}

echo "$(basename "$binary") in its menu loop, 10 s in a window:"
label="no sound device:"; measure ""
label="dummy sound device:"; measure dummy
# A for the ANSI artist's application, a key for its intro page: General Info's first question.
echo "$(basename "$binary") in the form editor, 10 s in a window:"
label="no sound device:"; measure "" "a space"
label="dummy sound device:"; measure dummy "a space"
