#!/usr/bin/env bash
# The two sets of Debian packages that ./run installs are the ones the README lists: what
# building and running the programs needs, and what the tests need as well. No test tool is in
# the first set, and each command installs the set its row of the README names it under.
# Usage: package_sets_test.sh SOURCE_DIR
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; status=1; }
status=0

# The words of the array NAME=( ... ) in run, one a line, sorted.
array_in_run() {
    sed -n "/^$1=(/,/)/p" "$source/run" | sed "s/^$1=(//; s/)\$//" | tr -s ' ' '\n' | grep -v '^$' | sort
}
# The backquoted words of a cell of the README's table row that starts with "| ROW".
readme_cell() {
    grep "^| $1" "$source/README.md" | awk -F'|' -v cell="$2" '{print $cell}' | grep -o '`[^`]*`' | tr -d '`' | sort
}
# The case branch of a command in run, from "    COMMAND)" to its ";;".
branch() { sed -n "/^    $1)\$/,/^        ;;\$/p" "$source/run"; }

declare -A array_of=([building]=build_packages ["the tests"]=test_packages)
declare -A installer_of=([building]='install_missing "${build_packages[@]}"' ["the tests"]=install_for_tests)
for row in building "the tests"; do
    from_run=$(array_in_run "${array_of[$row]}")
    from_readme=$(readme_cell "$row" 3)
    [ -n "$from_run" ] || fail "run has no ${array_of[$row]}"
    [ "$from_run" = "$from_readme" ] || fail "the packages for $row differ between run and the README:
$(diff <(echo "$from_readme") <(echo "$from_run") || true)"
    for command in $(readme_cell "$row" 2 | sed -n 's/^\.\/run //p'); do
        branch "$command" | grep -qF -- "${installer_of[$row]}" ||
            fail "./run $command does not install the packages for $row"
    done
done

build_set=$(array_in_run build_packages)
for tool in libgtest-dev libgmock-dev libgif-dev xvfb xdotool tmux imagemagick clang lintian desktop-file-utils; do
    ! grep -qx -- "$tool" <<<"$build_set" || fail "the test tool $tool is among the packages for building"
done
both=$(comm -12 <(echo "$build_set") <(array_in_run test_packages))
[ -z "$both" ] || fail "in both sets: $both"
[ $status -eq 0 ] && echo "ok: $(wc -l <<<"$build_set") packages for building, $(array_in_run test_packages | wc -l) more for the tests"
exit $status
