/*
 * Runs a target over each seed unchanged, then over mutated copies until the iteration count or
 * the time limit is reached. Every pass builds its own generator from the base seed and the pass
 * number, picks a seed, copies it and applies one to six mutations. Nothing random carries over
 * between passes, so with the same seed list an input can be made again from those two numbers. No
 * result of the target is looked at: the closing line is reached only if no call ended the
 * process.
 */
#include "tests/runtime/disc/fuzz/fuzz_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace disc_fuzz {

namespace {

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next()
    {
        // splitmix64
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a value from 0 to n - 1, or 0 for n == 0, which avoids a division by zero and draws
    // nothing from the generator.
    size_t below(size_t n) { return n == 0 ? 0 : size_t(next() % n); }

private:
    uint64_t state_;
};

// About three picks in four aim at a hot range, the rest at the whole buffer. Ranges describe the
// unmutated seed, so one that now starts past the end is dropped and one that runs over it is
// clipped: {0, 124} with size 100 gives 0 to 99. For a non-empty buffer the result is below size,
// which the mutations rely on.
size_t pick_position(Random& rng, const Seed& seed, size_t size)
{
    if (size == 0)
        return 0;
    if (!seed.hot.empty() && rng.below(4) != 0) {
        const auto& range = seed.hot[rng.below(seed.hot.size())];
        if (range.first < size) {
            size_t end = std::min(range.second, size);
            return range.first + rng.below(end - range.first);
        }
    }
    return rng.below(size);
}

void mutate(Random& rng, const Seed& seed, std::vector<uint8_t>& data)
{
    static const uint32_t kInteresting[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                                            2048, 2352, 2448, 19584, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    int count = 1 + int(rng.below(6));
    for (int m = 0; m < count; ++m) {
        // Taken anew in each round, because an earlier round may have shortened, emptied or
        // lengthened the buffer.
        size_t size = data.size();
        size_t at = pick_position(rng, seed, size);
        switch (rng.below(9)) {
        case 0:
        case 1:
            if (size)
                data[at] ^= uint8_t(1u << rng.below(8));
            break;
        case 2:
            if (size)
                data[at] = uint8_t(rng.next());
            break;
        case 3:
            if (size)
                data[at] = uint8_t(kInteresting[rng.below(6)]);
            break;
        case 4: { // a 32-bit value in either byte order
            if (size < 4)
                break;
            // Pulled back so that four bytes fit: with size 10, position 9 becomes 6.
            at = std::min(at, size - 4);
            uint32_t v = kInteresting[rng.below(sizeof kInteresting / sizeof kInteresting[0])];
            // One time in three the value moves by -8 to +7 to land near a limit; unsigned
            // arithmetic wraps, so 0 can become 0xFFFFFFF8.
            if (rng.below(3) == 0)
                v += uint32_t(rng.below(16)) - 8;
            bool big = rng.below(2) == 0;
            for (int i = 0; i < 4; ++i)
                data[at + size_t(i)] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
            break;
        }
        case 5: // truncate
            if (size)
                data.resize(at);
            break;
        case 6: { // copy a block over another place
            if (size < 2)
                break;
            size_t from = rng.below(size);
            size_t length = std::min<size_t>(1 + rng.below(64), std::min(size - from, size - at));
            // Source and target may overlap, which memcpy does not allow.
            std::memmove(&data[at], &data[from], length);
            break;
        }
        case 7: { // insert bytes
            size_t length = 1 + rng.below(16);
            std::vector<uint8_t> bytes(length);
            for (auto& b : bytes)
                b = uint8_t(rng.next());
            // Also works on an empty buffer, so input can grow again after a truncation to
            // nothing.
            data.insert(data.begin() + long(std::min(at, size)), bytes.begin(), bytes.end());
            break;
        }
        case 8: { // erase bytes
            if (size == 0)
                break;
            size_t length = std::min<size_t>(1 + rng.below(32), size - at);
            data.erase(data.begin() + long(at), data.begin() + long(at + length));
            break;
        }
        }
    }
}

} // namespace

int run(int argc, char** argv, const char* name, const std::vector<Seed>& seeds, Target target,
        long default_iterations)
{
    long iterations = default_iterations;
    uint64_t base_seed = 1;
    double seconds = 20.0;
    // Options are read as name and value pairs; an unknown pair is skipped and a last name without
    // a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--iterations")
            iterations = std::atol(argv[i + 1]);
        else if (option == "--seed")
            base_seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--seconds")
            seconds = std::atof(argv[i + 1]);
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seeds\n", name);
        return 1;
    }
    for (const Seed& seed : seeds)
        target(seed.bytes.data(), seed.bytes.size());

    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    std::vector<uint8_t> data;
    for (; done < iterations; ++done) {
        // The clock is read once every 64 passes to keep it cheap, so a run can go past the limit
        // by up to 63 more passes.
        if (done % 64 == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
            break;
        // The factor keeps neighbouring base seeds apart: seed 1 starts at 1000003 and seed 2 at
        // 2000006, so they share no generator until a run exceeds 1000003 passes.
        Random rng(base_seed * 1000003ull + uint64_t(done));
        const Seed& seed = seeds[rng.below(seeds.size())];
        data = seed.bytes;
        mutate(rng, seed, data);
        target(data.data(), data.size());
    }
    std::printf("%s: %zu seeds, %ld mutated inputs, no fault\n", name, seeds.size(), done);
    return 0;
}

} // namespace disc_fuzz
