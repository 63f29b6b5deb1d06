#!/usr/bin/env bash
# The soak run. pcrun drives the viewer through 10000 random key presses (seeded) over a copy of
# the demo pack, then the generator through 100 complete applications in the same directory.
# Both runs are made twice: with the AddressSanitizer build (build-asan, -DSANITIZE=ON), whose
# LeakSanitizer looks at every allocation left when pcrun ends, and with the plain build, whose
# peak memory is not swollen by the sanitizer's shadow memory. It prints the peak memory of each
# run (and of a run of the first 1000 keys, to show whether memory grows with the keys), whether
# anything leaked or broke, and whether anything in the pack changed other than ZENTO.TMP and the
# application files.
#
#   bench/soak.sh [SEED]      (seed 1 by default)
#
# It builds both trees first, as ./run does (the sanitizer build takes a few minutes the first
# time). The copy of the pack gets a RIP viewer stand-in that ends at once, so that the RIP
# entry is driven too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seed=${1:-1}
jobs=${JOBS:-8}

for d in build build-asan; do
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON)
    [ "$d" = build-asan ] && options+=(-DSANITIZE=ON)
    cmake -S "$top" -B "$top/$d" "${options[@]}" >/dev/null
    cmake --build "$top/$d" -j"$jobs" --target pcrun demo_pack >/dev/null
done
for tool in /usr/bin/time awk sha256sum; do
    command -v $tool >/dev/null || { echo "soak: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pack=$work/pack
out=$work/out
mkdir -p "$pack" "$out"
cp -p "$top"/build/examples/pack/* "$pack"/
printf '#!/bin/sh\nexit 0\n' >"$pack/VECTORIX.EXE"
chmod 755 "$pack/VECTORIX.EXE"

# Every name with its type and a hash of what it holds.
manifest() {
    (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort | while read -r type name; do
        if [ "$type" = f ]; then echo "$type $name $(sha256sum <"$name" | cut -c1-16)"; else echo "$type $name"; fi
    done)
}
# What the programs may leave: the list file (gone at the end of a run) and application files.
theirs='f \./(ZENTO\.TMP|(ANSI|VGA|CODE|COUR|DIST)APP(\..*)?) '
manifest "$pack" >"$work/before"

# --- the viewer's keys -----------------------------------------------------------------------
# Weighted: mostly moves and Enter (every display or picture is left with the next key); F2
# types a mask of three letters (counted as four presses), F5 runs the roster now and then.
awk -v seed="$seed" -v count=10000 'BEGIN {
    srand(seed)
    n = split("Down 26 Up 20 Enter 12 Space 10 F1 6 F3 6 F4 4 F2 3 F5 1 x 4 q 3 Alt+] 1 Right 2 Home 2", w, " ")
    total = 0
    for (i = 1; i <= n; i += 2) { key[++keys] = w[i]; total += w[i + 1]; upto[keys] = total }
    split("ZEN ANS NFO GIF RIP QQQ", masks, " ")
    pressed = 0
    line = 0
    printf "D"
    while (pressed < count) {
        r = rand() * total
        for (k = 1; upto[k] <= r; ++k) {}
        if (key[k] == "F2") {
            m = masks[int(rand() * 6) + 1]
            printf " F2 %s %s %s", substr(m, 1, 1), substr(m, 2, 1), substr(m, 3, 1)
            pressed += 4
        } else {
            printf " %s", key[k]
            ++pressed
        }
        if (int(pressed / 1000) != line) { printf "\n"; line = int(pressed / 1000) }
    }
    printf "\n"
}' >"$work/viewer.keys"

# --- the generator's applications ------------------------------------------------------------
# The answer lines of each form: General Info 18, then the five kinds; every line gets a few
# random words, General Info once (the abbreviation SK1), later applications keep it. A kind's
# answers stay from its last application, so each line is cleared (Ctrl+Y) before it is typed.
awk -v seed="$seed" -v count=100 'BEGIN {
    srand(seed + 1)
    split("18 8 7 16 3 10", lines, " ")
    split("A V P C D", letters, " ")
    nw = split("pixel night harbour modem board fenrik okkulta art pack demo 14400 zento ansi vga code", words, " ")
    printf "Space\n"
    for (a = 0; a < count; ++a) {
        kind = a % 5 + 1
        printf "%s Space", letters[kind]
        if (a == 0) {
            for (l = 1; l <= lines[1]; ++l) printf " \"%s\" Enter", l == 3 ? "SK1" : words[int(rand() * nw) + 1] " " words[int(rand() * nw) + 1]
        } else {
            printf " N"
        }
        for (l = 1; l <= lines[kind + 1]; ++l) {
            text = ""
            for (k = int(rand() * 4); k >= 0; --k) text = text words[int(rand() * nw) + 1] " "
            printf " Ctrl+Y \"%s\" Enter", text
        }
        printf " Y Space\n"
    }
    printf "Esc\n"
}' >"$work/appgen.keys"

# Runs pcrun of a build with the keys (one -k per line); notes its peak memory and status.
run() {  # run BUILD PROGRAM KEYS NAME
    local build=$1 program=$2 keys=$3 name=$4 args=()
    while IFS= read -r line; do args+=(-k "$line"); done <"$keys"
    local status=0
    ASAN_OPTIONS="detect_leaks=1:log_path=$out/$name.asan" UBSAN_OPTIONS=print_stacktrace=1 \
        /usr/bin/time -f '%M %e' -o "$out/$name.time" \
        "$top/$build/tools/pcrun/pcrun" -C "$pack" --date 1994-03-07 --watchdog 3600 --log "$out/$name.log" \
        "${args[@]}" "$program" >"$out/$name.stdout" 2>"$out/$name.stderr" || status=$?
    echo "$status" >"$out/$name.status"
}
report() {  # report NAME WHAT
    local name=$1 what=$2 kb seconds
    read -r kb seconds < <(tail -1 "$out/$name.time") || { kb=?; seconds=?; }
    printf '  %-44s status %-4s peak %6s KiB  %7s s  %s virtual ms\n' "$what" "$(cat "$out/$name.status")" \
        "$kb" "$seconds" "$(tail -1 "$out/$name.log" | cut -d' ' -f1)"
}

head -1 "$work/viewer.keys" | sed 's/$/ Esc/' >"$work/viewer1000.keys"
echo Esc >>"$work/viewer.keys"

echo "soak run, seed $seed"
run build morvanti "$work/viewer1000.keys" viewer1000
run build morvanti "$work/viewer.keys" viewer
run build appgen "$work/appgen.keys" appgen
run build-asan morvanti "$work/viewer.keys" viewer-asan
run build-asan appgen "$work/appgen.keys" appgen-asan
report viewer1000 "viewer, first 1000 keys (plain build)"
report viewer "viewer, 10000 keys (plain build)"
report appgen "generator, 100 applications (plain build)"
report viewer-asan "viewer, 10000 keys (sanitizers)"
report appgen-asan "generator, 100 applications (sanitizers)"

echo "what the runs did:"
for name in viewer appgen; do
    log=$out/$name.log
    echo "  $name: $(grep -c ' file open ' "$log") opens, $(grep -c ' file create ' "$log") creates," \
         "$(grep -c ' mode 1' "$log") pictures, $(grep -c ' exec ' "$log") RIP viewer runs," \
         "$(grep -c ' MusicPlay ' "$log") tunes started; exit $(tail -1 "$log" | cut -d' ' -f3)"
done
saved=$(grep -c ' file create [A-Z]*APP\.SK1$' "$out/appgen.log" || true)
echo "  applications saved: $saved of 100; files: $(cd "$pack" && ls -1 | grep -E 'APP(\.|$)' | tr '\n' ' ')"

problems=0
echo "sanitizers:"
if ls "$out"/*.asan.* >/dev/null 2>&1; then
    problems=1
    for f in "$out"/*.asan.*; do
        echo "  $(basename "$f"): $(grep -E 'ERROR|SUMMARY' "$f" | head -3 | tr '\n' ' ')"
    done
else
    echo "  no leak and no error reported (LeakSanitizer ran at the end of both runs)"
fi
for name in viewer-asan appgen-asan; do
    grep -h 'runtime error' "$out/$name.stderr" | head -3 | sed 's/^/  /' && problems=1 || true
done

echo "the pack:"
manifest "$pack" >"$work/after"
changes=$(diff "$work/before" "$work/after" | grep -E '^[<>]' | grep -Ev "^[<>] $theirs" || true)
if [ -e "$pack/ZENTO.TMP" ]; then
    problems=1
    echo "  ZENTO.TMP was left behind"
fi
if [ -z "$changes" ]; then
    echo "  unchanged but for the application files"
else
    problems=1
    echo "$changes" | sed 's/^/  /'
fi
for name in viewer1000 viewer appgen viewer-asan appgen-asan; do
    [ "$(cat "$out/$name.status")" = 0 ] || { problems=1; echo "  $name ended with status $(cat "$out/$name.status")"; }
done
exit $problems
