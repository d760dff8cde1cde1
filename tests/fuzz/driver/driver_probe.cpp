// A target for the driver's own test: each first byte picks a way to fail.
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "tests/fuzz/driver/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0]) {
    case 'X':
        std::abort();
    case 'E':
        std::exit(3);
    case 'T':
        sleep(5);
        break;
    case 'U': {
        volatile int big = INT_MAX;
        volatile int sum = big + int(size);   // overflows: undefined behaviour
        (void)sum;
        break;
    }
    }
    return 0;
}
