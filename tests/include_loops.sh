#!/usr/bin/env bash
# The product's files point down: no file includes one that, directly or through others, includes it back.
# A header and its source are one unit. Prints each loop tsort finds and exits non-zero when there is one.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"
edges=$(for f in app/*.{h,cpp} gameaccess/*.{h,cpp} figures/*.{h,cpp} overlay/*.{h,cpp} platform/*.{h,cpp}; do
    [[ -f $f ]] || continue
    from=${f%.*}
    sed -nE 's/^#include "((app|gameaccess|figures|overlay|platform)\/[^"]+)\.h"/\1/p' "$f" |
        while read -r to; do [[ $to != "$from" ]] && echo "$from $to"; done
done)
loops=$(tsort <<<"$edges" 2>&1 >/dev/null)
if [[ -n $loops ]]; then
    echo "$loops"
    exit 1
fi
echo "$(wc -l <<<"$edges") includes between the product's units, no loop"
