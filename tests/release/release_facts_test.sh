#!/usr/bin/env bash
# What the release says of itself agrees everywhere: the version in the build, in each
# program's --version, its manual page and the changelog; the name and version each program's
# own screens show, in its --version and on its screens; the copyright notice in every
# --version; pcrun's options in its --help, its manual page and the README, each one pcrun
# takes; the keys in each program's --help and page.
# Usage: release_facts_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source=$1 build=$2 version=$3
fail() { echo "FAIL: $*" >&2; status=1; }
status=0
declare -A binary=([morvanti]=viewer/morvanti [appgen]=appgen/appgen [pcrun]=tools/pcrun/pcrun)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/release-facts-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The screens a headless run shows: the first (snap:first) and the last, one after the other.
# The viewer's banner stands above its device menu; the generator's credit line is over the
# screen it leaves.
declare -A script=([morvanti]='snap:first N Esc' [appgen]='snap:first Space Esc')
screens_of() {
    mkdir -p "$scratch/$1"
    "$build/tools/pcrun/pcrun" -C "$scratch/$1" -k "${script[$1]}" --text "$scratch/$1/end.txt" "$1" >/dev/null ||
        fail "pcrun $1 ended with status $?"
    cat "$scratch/$1/first.txt" "$scratch/$1/end.txt"
}

notice="Copyright (c) 2026 the morvanti and appgen authors"
for program in morvanti appgen pcrun; do
    said=$("$build/${binary[$program]}" --version)
    first=$(head -n 1 <<<"$said")
    if [ "$program" = pcrun ]; then
        [ "$first" = "pcrun $version" ] || fail "pcrun --version says '$first', the build is $version"
    else
        title=$(sed -n "s/^$program $version (its screens say \(.*\))\$/\1/p" <<<"$first")
        [ -n "$title" ] || fail "$program --version says '$first', not '$program $version (its screens say ...)'"
        [ -z "$title" ] || grep -qF -- "$title" <(screens_of "$program") ||
            fail "$program --version names '$title', which its screens do not show"
    fi
    grep -qxF -- "$notice" <<<"$said" || fail "$program --version lacks the line '$notice'"
    grep -q "MIT licence" <<<"$said" || fail "$program --version does not name the MIT licence"
    grep -q "^\.TH [A-Z]* 1 \"[^\"]*\" \"$program $version\"" "$source/docs/man/$program.1" ||
        fail "$program.1 is not the page of version $version"
done
first=$(grep -m 1 '^## ' "$source/CHANGELOG.md" || true)
[[ $first == *"$version"* ]] || fail "CHANGELOG.md starts with '$first', not with $version"

# pcrun's options, as each place names them (the help prints its list from the table pcrun
# parses, -h, --help and --version included).
options_of() {
    grep -oE '(^|[][[:space:](|,])(-[A-Za-z]|--[a-z][a-z-]+)\b' | grep -oE -- '-.*' | sort -u
}
from_help=$("$build/tools/pcrun/pcrun" --help | options_of)
from_page=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$source/docs/man/pcrun.1" | sed 's/\\-/-/g' | options_of)
from_readme=$(sed -n '/^pcrun \[options\]/,/^script tokens/p' "$source/README.md" | options_of)
for place in help page readme; do
    var=from_$place
    [ "${!var}" = "$from_page" ] || fail "pcrun's options differ between its page and its $place:
$(diff <(echo "$from_page") <(echo "${!var}") || true)"
done
for option in $from_page; do
    if "$build/tools/pcrun/pcrun" "$option" 2>&1 </dev/null | grep -q "unknown option"; then
        fail "pcrun does not take $option"
    fi
done

# The keys: each program's --help and page name them all.
keys_morvanti="Up Down PgUp PgDn Home End Enter F1 F2 F3 F4 F5 Esc Alt+Enter"
keys_appgen="Up Down Enter Esc Tab Shift+Tab Backspace Del Ctrl+Y Ctrl+X Alt+Enter"
for program in morvanti appgen; do
    help=$("$build/${binary[$program]}" --help)
    page=$(sed 's/\\//g; s/"//g' "$source/docs/man/$program.1")
    var=keys_$program
    for key in ${!var}; do
        grep -qF -- "$key" <<<"$help" || fail "$program --help does not name $key"
        grep -qF -- "$key" <<<"$page" || fail "$program.1 does not name $key"
    done
done
[ $status -eq 0 ] && echo "ok: version $version, pcrun's options: $(echo $from_page)"
exit $status
