/* A compute-bound guest loop for the interpreter benchmark: integer hashing, a small sieve
 * and multiplies, repeated `rounds` times; returns a checksum. */
#include <stdint.h>

/* Data in a page of its own: a store into a page code ran from clears its execution bits. */
static uint8_t sieve[2048] __attribute__((aligned(4096)));

uint32_t compute(uint32_t rounds)
{
    uint32_t h = 2166136261u;
    for (uint32_t r = 0; r < rounds; ++r) {
        for (uint32_t i = 0; i < 2048; ++i)
            sieve[i] = 1;
        for (uint32_t i = 2; i * i < 2048; ++i)
            if (sieve[i])
                for (uint32_t j = i * i; j < 2048; j += i)
                    sieve[j] = 0;
        for (uint32_t i = 0; i < 2048; ++i)
            if (sieve[i])
                h = (h ^ i) * 16777619u;
        h += (uint32_t)((uint64_t)h * 0x9E3779B1u >> 32) + r;
    }
    return h;
}

volatile uint32_t bench_result;
volatile uint32_t bench_rounds = 1;

int main(void)
{
    bench_result = compute(bench_rounds);
    return 0;
}
