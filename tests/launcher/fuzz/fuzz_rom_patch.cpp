// Fuzz target: the IPS, IPS32 and BPS appliers over a patch file the user chose, applied
// to a source image. The input is a 16-bit little-endian source length, the source bytes
// and then the patch. Every applier must leave the source as it was, leave its outputs
// untouched when it refuses, never hand out more than the output limit, and the applier
// that picks the format by the header must do exactly what the format's own applier does.
// The output limit is lowered to 16 MiB, so patches that reach past it are refused often.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/ips_patch.h"
#include "launcher/launcher_digest.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Applier = bool (*)(const uint8_t*, size_t, const uint8_t*, size_t, uint8_t**, size_t*);

[[noreturn]] void fault(const char* what, const char* applier)
{
    std::fprintf(stderr, "fuzz_rom_patch: %s: %s\n", applier, what);
    std::abort();
}

struct Result {
    bool ok = false;
    Bytes bytes;
};

Result run(Applier fn, const char* name, const Bytes& source, const Bytes& patch)
{
    const Bytes before = source;
    static uint8_t s_mark;
    uint8_t* const kUntouched = &s_mark;
    uint8_t* out = kUntouched;
    size_t out_size = 0x5A5A5A5A;
    Result r;
    r.ok = fn(source.empty() ? nullptr : source.data(), source.size(), patch.empty() ? nullptr : patch.data(),
              patch.size(), &out, &out_size);
    if (source != before)
        fault("the source was changed", name);
    if (!r.ok) {
        if (out != kUntouched || out_size != 0x5A5A5A5A)
            fault("a refusal wrote its outputs", name);
        return r;
    }
    if (out_size > rom_patch_output_limit())
        fault("the output is over the limit", name);
    if (out_size > 0 && out == nullptr)
        fault("no buffer for a non-empty output", name);
    if (out != nullptr)
        r.bytes.assign(out, out + out_size);
    std::free(out);
    return r;
}

void check(const Bytes& source, const Bytes& patch)
{
    const Result ips = run(ips_apply, "ips_apply", source, patch);
    const Result bps = run(bps_apply, "bps_apply", source, patch);
    const Result any = run(rom_patch_apply, "rom_patch_apply", source, patch);
    const int format = ips_detect_format(patch.data(), patch.size());
    const Result* chosen = format == 1 || format == 2 ? &ips : format == 3 ? &bps : nullptr;
    if (chosen == nullptr ? any.ok : (any.ok != chosen->ok || any.bytes != chosen->bytes))
        fault("the result differs from the format's own applier", "rom_patch_apply");
}

void put_le32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Outputs up to 16 MiB: the checks against the limit run just the same, and an input
    // never costs a gigabyte of zero-filling.
    rom_patch_output_limit() = size_t(16) << 20;
    size_t length = size >= 2 ? size_t(data[0] | (data[1] << 8)) : 0;
    const size_t rest = size >= 2 ? size - 2 : 0;
    if (length > rest)
        length = rest;
    const Bytes source(data + (size - rest), data + (size - rest) + length);
    const Bytes patch(data + (size - rest) + length, data + size);

    check(source, patch);
    // A mutated BPS patch almost never carries the right checksums, and is refused before
    // its commands are read: the same patch again with the source and patch checksums
    // made right lets the mutations reach the commands (the target checksum still has to
    // be earned).
    if (ips_detect_format(patch.data(), patch.size()) == 3 && patch.size() >= 16) {
        Bytes fixed = patch;
        put_le32(fixed, fixed.size() - 12, tavrixui_crc32_compute(source.data(), source.size()));
        put_le32(fixed, fixed.size() - 4, tavrixui_crc32_compute(fixed.data(), fixed.size() - 4));
        check(source, fixed);
    }
    return 0;
}

// Patches of each format written by the test's own encoder, for a source and a target
// that differ in runs, single bytes and length.
std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    static test_support::TempDir dir;
    Bytes source(700), target;
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 7 + (i >> 5));
    target = source;
    for (size_t i = 40; i < 60; ++i)
        target[i] = 0xEE;
    target[300] ^= 0x5A;
    target.insert(target.end(), 90, 0x11);
    test_support::write_file(dir.path() / "source", source.data(), source.size());
    test_support::write_file(dir.path() / "target", target.data(), target.size());
    std::vector<fuzz::Seed> seeds;
    for (const char* format : {"ips", "ips32", "bps"}) {
        const fs::path patch = dir.path() / (std::string(format) + ".patch");
        int status = -1;
        const std::string output = test_support::run_command("python3 -I -S '" DZ_PATCH_WRITER "' " +
                                                                 std::string(format) + " '" + (dir.path() / "source").string() +
                                                                 "' '" + (dir.path() / "target").string() + "' '" +
                                                                 patch.string() + "' 2>&1",
                                                             &status);
        if (status != 0) {
            std::fprintf(stderr, "fuzz_rom_patch: cannot write the seed patches: %s\n", output.c_str());
            std::exit(1);
        }
        fuzz::Seed seed;
        seed.bytes = {uint8_t(source.size()), uint8_t(source.size() >> 8)};
        seed.bytes.insert(seed.bytes.end(), source.begin(), source.end());
        const Bytes bytes = test_support::read_file(patch);
        seed.bytes.insert(seed.bytes.end(), bytes.begin(), bytes.end());
        // The patch's header and records are worth most of the mutations.
        seed.hot.emplace_back(2 + source.size(), seed.bytes.size());
        seeds.push_back(std::move(seed));
    }
    return seeds;
}
