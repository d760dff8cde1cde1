/* Integer work for the interpreter: the same source runs interpreted as a guest program and
 * compiled for the host, and both fill the same result area. Inputs are read through
 * volatile so neither compiler folds the work away. */
#include <stdint.h>

#define RESULT_WORDS 320

/* Positions matter as well as values: entry 7 is the second ackermann argument and entry 10, less
   2, is the fib argument, so larger numbers there make the recursion grow quickly. */
static volatile uint32_t inputs[16] = {
    0u,          1u,          0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x12345678u, 0x9ABCDEF0u, 3u,
    0xFFFF8000u, 0x00007FFFu, 17u,         0xDEADBEEFu, 0x00010001u, 31u,         0x55AA55AAu, 1000u,
};

/* Packing drops the alignment requirement to one byte, so the compiler must emit an access that
   works at an odd address. */
struct __attribute__((packed)) unaligned32 {
    uint32_t v;
};
struct __attribute__((packed)) unaligned16 {
    uint16_t v;
};

static uint8_t bytes[64];

static uint32_t fib(uint32_t n)
{
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

static uint32_t ackermann(uint32_t m, uint32_t n)
{
    if (m == 0)
        return n + 1;
    if (n == 0)
        return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

/* Sorts a[lo..hi], both ends inclusive, in place around the middle element's value. */
static void quicksort(int32_t* a, int lo, int hi)
{
    if (lo >= hi)
        return;
    int32_t pivot = a[(lo + hi) / 2];
    int i = lo, j = hi;
    while (i <= j) {
        /* The strict comparisons stop both scans on values equal to the pivot, which keeps them
           inside the range. Swapping equal values still moves i and j, so the loop ends. */
        while (a[i] < pivot)
            ++i;
        while (a[j] > pivot)
            --j;
        if (i <= j) {
            int32_t t = a[i];
            a[i] = a[j];
            a[j] = t;
            ++i;
            --j;
        }
    }
    quicksort(a, lo, j);
    quicksort(a, i, hi);
}

static uint32_t classify(uint32_t v)
{
    switch (v % 7) { /* a jump table: a jump through a register */
    case 0: return v * 3;
    case 1: return v ^ 0x5A5A;
    case 2: return v >> 3;
    case 3: return ~v;
    case 4: return v + 0x1000;
    case 5: return v << 2;
    default: return v - 9;
    }
}

/* Zero never reaches 1, so only the step cap would end it; run_all adds 1 to its argument to avoid
   that. For example, 3 takes 7 steps. */
static uint32_t collatz_steps(uint32_t n)
{
    uint32_t steps = 0;
    while (n != 1 && steps < 1000) {
        n = (n & 1) ? 3 * n + 1 : n / 2;
        ++steps;
    }
    return steps;
}

void run_all(uint32_t* out)
{
    int k = 0;
    for (int i = 0; i < 16; i += 3) {
        for (int j = 1; j < 16; j += 4) {
            uint32_t a = inputs[i], b = inputs[j];
            int32_t sa = (int32_t)a, sb = (int32_t)b;
            out[k++] = a + b;
            out[k++] = a - b;
            /* The last two terms are complements and XOR to all ones, so the result equals ~(a &
               b). */
            out[k++] = (a & b) ^ (a | b) ^ ~(a | b);
            /* One bit per comparison, signed and unsigned: a = 0x9ABCDEF0 with b = 1 sets bits 0
               and 2, giving 5. */
            out[k++] = (uint32_t)(sa < sb) | ((uint32_t)(a < b) << 1) | ((uint32_t)(sa < -5) << 2) |
                       ((uint32_t)(a < 40000u) << 3);
            /* Masking keeps the count within 0 to 31, since shifting a 32-bit value by 32 or more
               is undefined in C. */
            out[k++] = (a << (b & 31)) ^ (a >> (b & 31)) ^ (uint32_t)(sa >> (b & 31));
            out[k++] = (a << 7) ^ (a >> 13) ^ (uint32_t)(sa >> 29);
            int64_t sp = (int64_t)sa * (int64_t)sb;
            uint64_t up = (uint64_t)a * (uint64_t)b;
            out[k++] = (uint32_t)sp ^ (uint32_t)((uint64_t)sp >> 32);
            out[k++] = (uint32_t)up + (uint32_t)(up >> 32);
            if (b != 0) {
                out[k++] = a / b + a % b;
                /* INT32_MIN / -1 overflows, which is undefined in C. A skipped division writes no
                   word, so later results would move down. */
                if (!(sa == INT32_MIN && sb == -1))
                    out[k++] = (uint32_t)(sa / sb) ^ (uint32_t)(sa % sb);
            }
        }
    }

    /* Loads and stores of every width at every alignment. */
    for (int i = 0; i < 64; ++i)
        bytes[i] = (uint8_t)(i * 37 + 11);
    /* Four consecutive offsets cover each alignment within a word, whatever address the array
       starts at. */
    for (int off = 0; off < 4; ++off) {
        out[k++] = ((struct unaligned32*)(bytes + 8 + off))->v;
        out[k++] = ((struct unaligned16*)(bytes + 20 + off))->v;
        out[k++] = (uint32_t)(int32_t)(int16_t)((struct unaligned16*)(bytes + 30 + off))->v;
        out[k++] = (uint32_t)(int32_t)(int8_t)bytes[40 + off];
        out[k++] = bytes[44 + off];
    }
    /* Word stores advance by 5 bytes, so each has a different alignment. The half-word stores
       overlap by one byte, so their order affects the result. */
    for (int off = 0; off < 4; ++off) {
        ((struct unaligned32*)(bytes + 2 + 5 * off))->v = inputs[5] + (uint32_t)off;
        ((struct unaligned16*)(bytes + 33 + off))->v = (uint16_t)(inputs[6] >> off);
        bytes[50 + off] = (uint8_t)inputs[11];
    }
    for (int i = 0; i < 64; i += 4)
        out[k++] = (uint32_t)bytes[i] | ((uint32_t)bytes[i + 1] << 8) | ((uint32_t)bytes[i + 2] << 16) |
                   ((uint32_t)bytes[i + 3] << 24);
    volatile uint16_t halves[4];
    volatile int16_t shalves[4];
    /* One operand is zero-extended and the other sign-extended: for i = 0 they are 0 and
       0xFFFF8000. */
    for (int i = 0; i < 4; ++i) {
        halves[i] = (uint16_t)(inputs[i + 4] >> 3);
        shalves[i] = (int16_t)(inputs[i + 8]);
        out[k++] = halves[i] + (uint32_t)(int32_t)shalves[i];
    }

    /* Branches, a jump table and recursion. */
    for (int i = 0; i < 16; ++i)
        out[k++] = classify(inputs[i]) + collatz_steps((inputs[i] & 0x3FF) + 1);
    /* fib(15) gives 610, and ackermann(2, 3) below gives 9. */
    out[k++] = fib(inputs[10] - 2);
    out[k++] = ackermann(2, inputs[7]);
    /* Entries 16 to 23 repeat entries 0 to 7, because both the input index and the shift count
       wrap, so the sort also meets duplicates. */
    int32_t sortme[24];
    for (int i = 0; i < 24; ++i)
        sortme[i] = (int32_t)(inputs[i & 15] * 2654435761u) >> (i & 7);
    quicksort(sortme, 0, 23);
    for (int i = 0; i < 24; ++i)
        out[k++] = (uint32_t)sortme[i];
    out[RESULT_WORDS - 1] = (uint32_t)k;
}
