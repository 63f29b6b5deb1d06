#!/usr/bin/env bash
# The Debian package as a user meets it: CPack builds it from the build tree into a scratch
# folder; its dependencies are packages this system has; lintian finds no error and no warning
# in it (when lintian is installed); dpkg -x unpacks it into a scratch root where the installed
# pcrun runs the installed programs, man renders every page without a warning, the desktop
# entries pass desktop-file-validate (when it is installed) and the copyright file and the
# changelog say what the source does; dpkg installs it into another scratch root and removes
# it again without a trace.
# Usage: deb_test.sh SOURCE_DIR BUILD_DIR. Exit 77 (skipped) without dpkg-deb.
set -euo pipefail
source=$1 build=$2
for tool in dpkg-deb dpkg cpack man; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/deb-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# CPack installs the build tree into its own staging folder under -B; nothing is written into
# the build tree's own package folder.
cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$scratch"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

# Dependencies: the libraries the programs link and the font, each a package installed here
# in a version the package accepts, and nothing of the build (compilers, test frameworks).
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in libsdl2-2.0-0 libxmp4 libadplug-2.3.3-0 libpng16-16 zlib1g console-data libc6 libstdc++6; do
    [[ ", $depends," == *", $wanted"[\ ,]* ]] || fail "$wanted is not among the dependencies"
done
[[ $depends != *gtest* && $depends != *-dev* ]] || fail "a build dependency in Depends: $depends"
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    clause=${clause# }
    name=${clause%% *}
    installed=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null || true)
    [ -n "$installed" ] || fail "$name is not installed on this system"
    if [[ $clause == *"("* ]]; then
        relation=${clause#*(}
        relation=${relation%)}
        dpkg --compare-versions "$installed" "${relation%% *}" "${relation#* }" ||
            fail "$name $installed does not satisfy ($relation)"
    fi
done

# What it holds.
dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/contents"
for file in usr/bin/morvanti usr/bin/appgen usr/bin/pcrun usr/share/man/man1/morvanti.1.gz \
    usr/share/man/man1/appgen.1.gz usr/share/man/man1/pcrun.1.gz usr/share/morvanti/pack/00README.ZEN \
    usr/share/morvanti/pack/ZENTO1.MOD usr/share/morvanti/pack/ZENTO2.MOD usr/share/morvanti/pack/SPIRAL.GIF \
    usr/share/doc/morvanti/CHANGELOG.md usr/share/doc/morvanti/changelog.gz usr/share/doc/morvanti/copyright \
    usr/share/applications/morvanti.desktop usr/share/applications/appgen.desktop \
    usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/{morvanti,appgen}.png; do
    grep -qx "\./$file" "$scratch/contents" || fail "the package lacks /$file"
done
! grep -E '/(ZENTO\.TMP|\.gitignore|[^/]*\.part)$|consolefonts' "$scratch/contents" ||
    fail "the package holds a file it should not"

# lintian: its errors and warnings fail the test; its informational and pedantic tags are shown.
if command -v lintian >/dev/null; then
    status=0
    lintian --fail-on error,warning --pedantic --info --display-experimental "$deb" >"$scratch/lintian.log" 2>&1 ||
        status=$?
    grep -v "running with root privileges" "$scratch/lintian.log" || true
    [ "$status" -eq 0 ] || fail "lintian finds errors or warnings in the package (status $status)"
else
    echo "lintian is not installed: the package's lint is not checked"
fi

# Unpacked: the installed programs answer, and pcrun runs each of them once.
root=$scratch/root
dpkg -x "$deb" "$root"
for program in morvanti appgen pcrun; do
    out=$("$root/usr/bin/$program" --version) || fail "$program --version"
    [[ $out == "$program "[0-9]* ]] || fail "$program --version says '$out'"
    "$root/usr/bin/$program" --help | grep -q Esc || fail "$program --help names no keys"
done
pack=$root/usr/share/morvanti/pack
"$root/usr/bin/pcrun" -C "$pack" -k 'N Enter Space Esc' --text "$scratch/viewer.txt" \
    --log "$scratch/viewer.log" morvanti || fail "the installed viewer ended with status $?"
grep -q " file open 00README.ZEN" "$scratch/viewer.log" || fail "the viewer did not show the read-me"
tail -n 1 "$scratch/viewer.log" | grep -q " exit 0$" || fail "the viewer did not end with exit 0"
[ ! -e "$pack/ZENTO.TMP" ] || fail "the viewer left its list file in the pack"
# The installed pack gathers nothing of a run, even where it can be written: the list is private.
grep -q " file create private ZENTO.TMP$" "$scratch/viewer.log" ||
    fail "the viewer wrote its list file into the installed pack"
mkdir "$scratch/home"
"$root/usr/bin/pcrun" -C "$scratch/home" -k 'Space Esc' --text "$scratch/appgen.txt" appgen ||
    fail "the installed generator ended with status $?"
head -n 1 "$scratch/appgen.txt" | grep -q "ZENTO Application Generator v2.1" ||
    fail "the generator's credit line is missing: $(head -n 1 "$scratch/appgen.txt")"

# The documents: the licence as LICENSE gives it in a machine-readable copyright file, and a
# changelog for each release of the notes, signed by the package's maintainer.
copyright=$root/usr/share/doc/morvanti/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no MIT (Expat) licence"
sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed -n '/^License: Expat$/,$p' | tail -n +2 |
    sed 's/^ //; s/^\.$//' >"$scratch/licence"
sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | cmp -s - "$scratch/licence" ||
    fail "the copyright file's licence is not the one in LICENSE"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
changelog=$(zcat "$root/usr/share/doc/morvanti/changelog.gz")
releases=$(grep -c '^## ' "$source/CHANGELOG.md")
[ "$(grep -c '^morvanti (' <<<"$changelog")" -eq "$releases" ] || fail "the changelog has not one entry for each release"
head -n 1 <<<"$changelog" | grep -qF "morvanti ($(dpkg-deb -f "$deb" Version))" ||
    fail "the changelog's newest entry is not the package's version"
[ "$(grep -c "^ -- $maintainer  " <<<"$changelog")" -eq "$releases" ] ||
    fail "the changelog is not signed by the maintainer $maintainer"

# The desktop entries: valid, each starting a program of the package in its window on the file
# a file manager hands it, the viewer's in the installed demo pack, offered for the archives it
# opens.
for entry in "$root"/usr/share/applications/*.desktop; do
    if command -v desktop-file-validate >/dev/null; then
        problems=$(desktop-file-validate "$entry" 2>&1) || true
        [ -z "$problems" ] || fail "desktop-file-validate: $problems"
    fi
    program=$(sed -n 's/^Exec=\([^ ]*\) --window %f$/\1/p' "$entry")
    [ -n "$program" ] && [ -x "$root/usr/bin/$program" ] || fail "$(basename "$entry") does not start a program of the package"
    grep -qx 'Terminal=false' "$entry" || fail "$(basename "$entry") asks for a terminal"
    grep -qx "Icon=$program" "$entry" || fail "$(basename "$entry") does not show its icon"
done
command -v desktop-file-validate >/dev/null || echo "desktop-file-validate is not installed: the entries are not validated"
grep -qx 'Path=/usr/share/morvanti/pack' "$root/usr/share/applications/morvanti.desktop" ||
    fail "the viewer's desktop entry does not open the installed demo pack"
for type in application/zip application/x-lha application/x-7z-compressed application/vnd.rar \
    application/x-tar application/x-compressed-tar application/x-xz-compressed-tar; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$root/usr/share/applications/morvanti.desktop" ||
        fail "the viewer's desktop entry is not offered for $type"
done
# Neither asks to open folders: a desktop could make it what opens every folder.
! grep -q '^MimeType=.*inode/directory' "$root"/usr/share/applications/*.desktop ||
    fail "a desktop entry asks to open folders"

# Every page renders, and man has nothing to warn about.
for page in morvanti appgen pcrun; do
    file=$root/usr/share/man/man1/$page.1.gz
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$scratch/$page.warnings") ||
        fail "man -l $page failed"
    [ ! -s "$scratch/$page.warnings" ] || { cat "$scratch/$page.warnings"; fail "man warns about $page.1"; }
    grep -q "EXIT STATUS" <<<"$text" || fail "$page.1 has no EXIT STATUS"
done

# Installed and removed by dpkg in a root of its own: nothing is left behind.
admin=$scratch/dpkg-root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
force=--force-depends  # the scratch root's own database knows no other package
[ "$(id -u)" -eq 0 ] || force="$force,not-root"
dpkg --root="$scratch/dpkg-root" --log=/dev/null "$force" -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }
[ -x "$scratch/dpkg-root/usr/bin/morvanti" ] || fail "dpkg -i did not install morvanti"
dpkg --root="$scratch/dpkg-root" --log=/dev/null "$force" -r morvanti >>"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -r failed"; }
left=$(find "$scratch/dpkg-root" -mindepth 1 -path "$scratch/dpkg-root/var" -prune -o -print)
[ -z "$left" ] || fail "dpkg -r left: $left"
echo "ok: $(basename "$deb"), $(stat -c %s "$deb") bytes"
