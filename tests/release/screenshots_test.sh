#!/usr/bin/env bash
# The README's pictures are the ones tools/screenshots.sh makes today: it runs into a scratch
# folder and each picture must match the one in docs/images, pixel for pixel (the same bytes,
# or the same pixels where another zlib packs them differently).
# Usage: screenshots_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1 build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/screenshots-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
PCRUN=$build/tools/pcrun/pcrun PACK=$build/examples/pack "$source/tools/screenshots.sh" "$scratch" >/dev/null
status=0
stale() { echo "FAIL: $1 (./run screenshots makes the pictures anew)" >&2; status=1; }
for fresh in "$scratch"/*.png; do
    name=$(basename "$fresh")
    committed=$source/docs/images/$name
    if [ ! -f "$committed" ]; then
        stale "docs/images/$name is missing"
    elif ! cmp -s "$fresh" "$committed"; then
        differing=$(compare -metric AE "$fresh" "$committed" null: 2>&1 || true)
        [ "$differing" = 0 ] || stale "docs/images/$name is stale: $differing pixels differ"
    fi
done
for committed in "$source"/docs/images/*.png; do
    [ -f "$scratch/$(basename "$committed")" ] || stale "docs/images/$(basename "$committed") is made by nothing"
done
[ $status -eq 0 ] && echo "ok: $(ls "$scratch" | wc -l) pictures"
exit $status
