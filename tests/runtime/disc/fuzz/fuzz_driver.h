// A small fuzzing driver for hosts without libFuzzer: a target is a plain function over a
// byte buffer; the driver feeds it each seed and then a bounded number of deterministic
// random mutations of them. Run under the sanitizer build it finds the reads past a
// buffer, the overflows and the runaway allocations the parsers must not make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace disc_fuzz {

struct Seed {
    std::vector<uint8_t> bytes;
    // Byte ranges worth most of the mutations (headers, maps, directories).
    std::vector<std::pair<size_t, size_t>> hot;
};

using Target = void (*)(const uint8_t* data, size_t size);

// Options: --iterations N (default default_iterations), --seed S, --seconds T (a time cap
// that ends the run early; the iterations done are reported).
int run(int argc, char** argv, const char* name, const std::vector<Seed>& seeds, Target target,
        long default_iterations);

} // namespace disc_fuzz
