#!/usr/bin/env bash
# The golden recordings are verified once more with the C library's FMA and AVX2 variants
# masked. That check means something only if the masking changes the library's own results
# here: this shows it does, for sin, cos, atan and log, or skips (status 77) on a CPU
# without FMA, where there is nothing to mask.
#
#   bash tests/golden/libm_variants.sh <build folder>
set -euo pipefail
BUILD_DIR="$(cd "${1:?usage: libm_variants.sh <build folder>}" && pwd)"
if ! grep -qw fma /proc/cpuinfo; then
    echo "libm_variants: SKIPPED: this CPU has no FMA, so the C library has no FMA variants to mask"
    exit 77
fi
plain="$("$BUILD_DIR/libm_variants")"
masked="$(GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2 "$BUILD_DIR/libm_variants")"
changed=0
for fn in sin cos atan log; do
    a="$(sed -n "s/^$fn //p" <<<"$plain")"
    b="$(sed -n "s/^$fn //p" <<<"$masked")"
    [[ -n "$a" && -n "$b" ]] || { echo "libm_variants: no $fn line"; exit 1; }
    if [[ "$a" != "$b" ]]; then
        echo "libm_variants: $fn: other results with FMA and AVX2 masked ($a, masked $b)"
        changed=$((changed + 1))
    else
        echo "libm_variants: $fn: the same results either way"
    fi
done
((changed > 0)) || { echo "libm_variants: GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2 changed nothing"; exit 1; }
