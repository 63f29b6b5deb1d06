#!/bin/sh
# Prints the CPU share of the window front end over 10 seconds while a program waits in its
# key loop, under a virtual X server: once without a sound device, once with SDL's dummy
# device (which consumes sound at real time, so the mixer runs). The goal is under 3 % of
# one core.
#
#   bench/frontend_cpu.sh [BINARY [KEYS]]
#
# BINARY defaults to the front ends' demo program of build/; KEYS are typed with xdotool
# first (for the viewer: "n" to leave its device menu). Needs xvfb-run and xdotool.
set -eu
binary=${1:-build/tests/frontends/frontend_demo}
keys=${2:-}
case $binary in /*) ;; *) binary=$(pwd)/$binary ;; esac
[ -x "$binary" ] || { echo "frontend_cpu: no program at $binary (build first)" >&2; exit 1; }
for tool in xvfb-run xdotool; do
    command -v $tool >/dev/null || { echo "frontend_cpu: $tool is not installed" >&2; exit 1; }
done
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

measure() {  # $1: SDL_AUDIODRIVER or empty
    cat >"$folder/run.sh" <<SCRIPT
cd "$folder"
${1:+SDL_AUDIODRIVER=$1 }"$binary" >/dev/null 2>&1 &
pid=\$!
id=\$(xdotool search --sync --onlyvisible --name '^$(basename "$binary")\$' | head -1)
xdotool windowfocus --sync \$id
${keys:+xdotool key $keys}
sleep 2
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

echo "$(basename "$binary") waiting in its key loop, 10 s in a window:"
label="no sound device:"; measure ""
label="dummy sound device:"; measure dummy
