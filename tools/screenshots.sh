#!/usr/bin/env bash
# The README's pictures, made by pcrun from keyboard scripts: ./run screenshots writes them into
# docs/images/. Every run over the same build gives the same pictures.
# Usage: tools/screenshots.sh [OUT_DIR]; PCRUN names the pcrun to use (default build/tools/pcrun/pcrun),
# MORVANTI the viewer whose --png makes the whole piece (default the one built beside that pcrun),
# PACK the demo pack the build made (default build/examples/pack).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/docs/images}
pcrun=${PCRUN:-$top/build/tools/pcrun/pcrun}
morvanti=${MORVANTI:-$(dirname "$(dirname "$(dirname "$pcrun")")")/viewer/morvanti}
demo_pack=${PACK:-$top/build/examples/pack}
[ -x "$pcrun" ] || { echo "screenshots: no pcrun at $pcrun (build it, or set PCRUN)" >&2; exit 2; }
[ -f "$demo_pack/ZENTO1.MOD" ] || { echo "screenshots: no demo pack at $demo_pack (build demo_pack, or set PACK)" >&2; exit 2; }
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/screenshots-XXXXXX")
trap 'rm -rf "$work"' EXIT
# A copy of the demo pack, so that the viewer's list file never meets another viewer's.
pack=$work/pack
mkdir "$pack"
cp -- "$demo_pack"/[!.]* "$pack/"
rm -f "$pack/ZENTO.TMP" "$pack"/*.part

# shot NAME DIR SCRIPT [pcrun options...] PROGRAM: the screen at the script's snap:shot, or at
# the end of the run when the script takes none (with --limit), becomes OUT/NAME.png.
shot() {
    local name=$1 dir=$2 script=$3
    shift 3
    rm -f "$work"/shot.* "$work"/end.*
    local status=0
    "$pcrun" -C "$dir" -k "$script" --text "$work/end.txt" --png "$work/end.png" --date 1996-06-14 "$@" \
        >"$work/stderr" 2>&1 || status=$?
    # A run ended by --limit or by the end of its script gives 124; anything else is a fault.
    if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
        cat "$work/stderr" >&2
        echo "screenshots: $name: pcrun ended with status $status" >&2
        exit 1
    fi
    local picture=$work/end.png
    [ -f "$work/shot.png" ] && picture=$work/shot.png
    cp "$picture" "$out/$name.png"
    echo "$out/$name.png"
}

# The viewer, without sound so that the device menu is answered with N.
viewer=(--no-audio morvanti)
zen=$(cd "$pack" && ls -1 -- *.ZEN | wc -l)
downs() { local s="" i; for ((i = 0; i < $1; i++)); do s="$s Down"; done; echo "$s"; }
shot viewer-main "$pack" "N snap:shot Esc" "${viewer[@]}"
shot viewer-ansi "$pack" "N Down Down Enter snap:shot Space Esc" "${viewer[@]}"     # CITY.ZEN
shot viewer-gif "$pack" "N$(downs "$zen") Enter snap:shot Space Esc" "${viewer[@]}"  # AURORA.GIF
# A whole piece, as morvanti --png hands it out.
"$morvanti" --png "$pack/NEON.ANS" "$out/piece-neon.png"
echo "$out/piece-neon.png"
# The roster's artists page, halfway through the time it stays.
shot viewer-roster "$pack" "N F5" --limit 13000 "${viewer[@]}"

# The generator: its menu once the bars have swept, an ANSI artist's application half typed,
# and the thank-you letter once it is saved.
home=$work/home
mkdir -p "$home"
generator=(--no-adlib appgen)
shot appgen-menu "$home" "Space +2000 snap:shot Esc" "${generator[@]}"
general='"Mara Quist" Enter "Cobalt" Enter "cbt" Enter Enter "Paper Lantern" Enter Enter "09/30/77" Enter
    "7 Mill Road" Enter "Grey Harbour" Enter "MA" Enter "Student" Enter "617-555-0177" Enter
    "14400 v.32bis" Enter "6" Enter "4" Enter "No" Enter Enter Enter'
artist='"Two years of evening classes" Enter "An evening" Enter "Single paged" Enter "Still Life" Enter
    "Since 1993" Enter "Old comics, harbour fog and'
shot appgen-form "$home" "Space A Space $general $artist\" snap:shot" "${generator[@]}"
shot appgen-letter "$home" "Space A Space $general $artist my own head\" Enter \"A Draw\" Enter
    \"Intermediate\" Enter Y snap:shot Space Esc" "${generator[@]}"
