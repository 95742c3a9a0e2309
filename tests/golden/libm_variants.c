/* Fingerprints of the C library's own sin, cos, atan and log over a few million arguments:
 * one hash per function. tests/golden/libm_variants.sh runs it with the library's CPU-specific
 * variants allowed and with them masked, to show that the masking reaches this program. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static void mix(uint64_t* h, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    *h = (*h ^ bits) * 1099511628211ULL;
}

int main(void)
{
    uint64_t h[4] = {14695981039346656037ULL, 14695981039346656037ULL, 14695981039346656037ULL,
                     14695981039346656037ULL};
    for (int i = 0; i < 2000000; ++i) {
        const double x = 0.001 + i * 0.00731;
        mix(&h[0], sin(x));
        mix(&h[1], cos(x));
        mix(&h[2], atan(x * 0.01 - 70.0));
        mix(&h[3], log(x));
    }
    printf("sin %016llx\ncos %016llx\natan %016llx\nlog %016llx\n", (unsigned long long)h[0],
           (unsigned long long)h[1], (unsigned long long)h[2], (unsigned long long)h[3]);
    return 0;
}
