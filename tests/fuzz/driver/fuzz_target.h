// What a fuzz target provides. Every target is one LLVMFuzzerTestOneInput over a byte
// buffer, so the same source links either with libFuzzer (the clang build of
// scripts/fuzz) or with our own mutation driver (fuzz_driver.cpp, every compiler, run as
// a short test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional: once, before the first input (fixtures, a device brought up).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

struct Seed {
    std::vector<uint8_t> bytes;
    // Byte ranges worth most of the mutations (headers, maps, directories).
    std::vector<std::pair<size_t, size_t>> hot;
};

// Optional: seeds that can only be made at run time (images made by tools, device states
// reached by running the device). The driver adds them to the corpus it was given, and
// `--write-seeds DIR` stores them as corpus files for libFuzzer.
std::vector<Seed> generated_seeds();

// The temporary directory a target writes its files in (made on first use, removed at
// exit); inputs that are files (ini, toml, shards) are written here before being read.
const char* scratch_dir();

// The bound a target sets on each of its units: made at a unit's start, it ends the process
// with abort() when the unit has used more of the CPU than `limit_ms` by the time it is
// destroyed, so a slow path is found (and its input saved) as a crash is.
class UnitBound {
public:
    UnitBound(const char* target, double limit_ms);
    ~UnitBound();
    UnitBound(const UnitBound&) = delete;
    UnitBound& operator=(const UnitBound&) = delete;

private:
    const char* target_;
    double limit_ms_;
    double start_ms_;
};

} // namespace fuzz
