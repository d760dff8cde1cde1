// The patch appliers against patches written by an encoder of the published formats of its
// own (patch_writer.py), and against hand-made patches for the limits and failures.
#include "launcher/ips_patch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "launcher/launcher_digest.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns what an applier returns.
struct Applied {
    bool ok = false;
    uint8_t* data = nullptr;
    size_t size = 0;
    // The buffer is released with free, so an applier has to allocate it with malloc or a
    // relative. After a refusal the pointer is still null and free does nothing. A copy of this
    // struct would free the buffer twice, which is why apply fills one by reference.
    ~Applied() { std::free(data); }
    Bytes bytes() const { return Bytes(data, data + size); }
};

using Applier = bool (*)(const uint8_t*, size_t, const uint8_t*, size_t, uint8_t**, size_t*);

// An empty source is passed as a null pointer with length 0, so the appliers have to accept that
// pair.
void apply(Applier fn, const Bytes& source, const Bytes& patch, Applied& result)
{
    result.ok = fn(source.empty() ? nullptr : source.data(), source.size(), patch.data(), patch.size(),
                   &result.data, &result.size);
}

// Stops at the first zero byte, so it suits headers and terminators; record bytes, which may be
// zero, are appended as lists.
Bytes text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

void put_le32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A BPS number in the format's encoding.
Bytes bps_number(uint64_t value)
{
    // Seven bits go out per byte, lowest first, and the high bit marks the last byte. For example
    // 127 becomes FF, while 128 becomes 00 80.
    Bytes out;
    for (;;) {
        uint8_t x = value & 0x7f;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | x);
            return out;
        }
        out.push_back(x);
        // Taking one off for each further byte gives every value a single encoding. The value is
        // not zero here, so this cannot wrap. For 128 the remaining 1 becomes 0, and the next
        // round writes 80.
        value--;
    }
}

// Closes a hand-made BPS body with its three checksums.
Bytes bps_finish(Bytes body, const Bytes& source, const Bytes& target)
{
    // The order is fixed: source, target, patch. The patch checksum comes last because it covers
    // everything before it, the other two checksums included. The body is taken by value, so the
    // caller's copy stays open.
    put_le32(body, tavrixui_crc32_compute(source.data(), source.size()));
    put_le32(body, tavrixui_crc32_compute(target.data(), target.size()));
    put_le32(body, tavrixui_crc32_compute(body.data(), body.size()));
    return body;
}

Bytes random_bytes(size_t n, unsigned seed)
{
    // The standard fixes the sequence of this generator for a given seed, so a failure repeats
    // with the same bytes on every run.
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}

class PatchWriter : public ::testing::Test {
protected:
    // The patch the independent encoder writes for source → target.
    Bytes encode(const char* kind, const Bytes& source, const Bytes& target)
    {
        // The three files have fixed names and are overwritten by each call, so the patch is read
        // back into memory before the next call.
        test_support::write_file(dir_ / "source", source.data(), source.size());
        test_support::write_file(dir_ / "target", target.data(), target.size());
        int status = -1;
        test_support::run_command(std::string(DZ_PYTHON3) + " " + DZ_PATCH_WRITER + " " + kind + " " +
                                      (dir_ / "source").string() + " " + (dir_ / "target").string() + " " +
                                      (dir_ / "patch").string(),
                                  &status);
        // An ASSERT can only be used in a function that returns void, so a failed encoder is
        // recorded here and the caller goes on with whatever was read.
        EXPECT_EQ(status, 0);
        return test_support::read_file(dir_ / "patch");
    }
    test_support::TempDir dir_;
};

// A source and a target that exercise every kind of record and command: changed bytes,
// long runs of one byte, blocks moved from elsewhere in the source, and growth.
struct Case {
    const char* name;
    const char* kind;
    // The same kind of patch goes through the format's own applier and through the one that picks
    // by header, and both must give the same target.
    Applier applier;
};

// The source must hold at least 5600 bytes (a block is moved from 5000).
Bytes edited_target(const Bytes& source, size_t grow)
{
    Bytes target = source;
    // XOR with a nonzero value changes each of the 40 bytes for certain, whatever the source holds
    // there.
    for (size_t i = 100; i < 140; ++i)
        target[i] ^= 0x5a;
    std::fill(target.begin() + 1000, target.begin() + 1300, 0xee);
    // The block is taken from the source, not from the partly edited target, so an encoder can
    // express it as a copy from another place in the source.
    std::copy(source.begin() + 5000, source.begin() + 5600, target.begin() + 2000);
    // The tail has a seed that the sources do not use, so it is new data and not a repeat of the
    // source.
    Bytes tail = random_bytes(grow, 9);
    append(target, tail);
    return target;
}

TEST_F(PatchWriter, PatchesFromTheEncoderApplyByteExact)
{
    const Case cases[] = {
        {"ips", "ips", ips_apply},   {"ips32", "ips32", ips_apply},       {"bps", "bps", bps_apply},
        {"ips by header", "ips", rom_patch_apply}, {"ips32 by header", "ips32", rom_patch_apply},
        {"bps by header", "bps", rom_patch_apply},
    };
    const Bytes source = random_bytes(8192, 1);
    const Bytes target = edited_target(source, 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes patch = encode(c.kind, source, target);
        // An IPS patch with no records, PATCHEOF, is exactly 8 bytes long, so a longer one shows
        // that the encoder wrote records.
        ASSERT_GT(patch.size(), 8u);
        Applied result;
        apply(c.applier, source, patch, result);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.bytes(), target);
    }
}

TEST_F(PatchWriter, BpsTargetShorterThanItsSourceAndFromAnEmptySource)
{
    const Bytes source = random_bytes(4000, 2);
    // Bytes 1000 to 2999 of the source: the target is smaller and does not begin where the source
    // does.
    Bytes shorter(source.begin() + 1000, source.begin() + 3000);
    Applied cut;
    apply(bps_apply, source, encode("bps", source, shorter), cut);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.bytes(), shorter);

    const Bytes fresh = random_bytes(700, 3);
    Applied from_empty;
    apply(bps_apply, Bytes{}, encode("bps", Bytes{}, fresh), from_empty);
    ASSERT_TRUE(from_empty.ok);
    EXPECT_EQ(from_empty.bytes(), fresh);
}

TEST_F(PatchWriter, TruncatedPatchesAreRefusedAndLeaveTheOutputsAlone)
{
    const Bytes source = random_bytes(8192, 4);
    const Bytes target = edited_target(source, 500);
    for (const char* kind : {"ips", "ips32", "bps"}) {
        SCOPED_TRACE(kind);
        const Bytes patch = encode(kind, source, target);
        // An IPS patch without its end mark still applies, so cutting just the mark would prove
        // nothing. The last cut therefore also takes one byte of what comes before the mark. For
        // BPS it takes the last byte of the patch checksum.
        const size_t terminator = std::string(kind) == "bps" ? 0 : std::string(kind) == "ips" ? 3 : 4;
        // Cuts inside the records (an IPS patch cut exactly at a record's end is complete).
        for (size_t keep : {size_t(6), size_t(12), patch.size() / 2 + 1, patch.size() - terminator - 1}) {
            Bytes cut(patch.begin(), patch.begin() + keep);
            // Values no applier would hand out. The pointer is never followed; it only shows
            // whether a refusal wrote to the outputs.
            uint8_t* out = reinterpret_cast<uint8_t*>(1);
            size_t out_size = 77;
            bool ok = rom_patch_apply(source.data(), source.size(), cut.data(), cut.size(), &out, &out_size);
            if (ok) {
                // Only an IPS cut that happens to fall between records may pass.
                ASSERT_NE(std::string(kind), "bps");
                // The outputs are raw variables here, not an Applied, so a buffer from an accepted
                // cut has to be freed by hand.
                std::free(out);
                continue;
            }
            EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));
            EXPECT_EQ(out_size, 77u);
        }
    }
}

TEST_F(PatchWriter, BpsChecksumsAreChecked)
{
    const Bytes source = random_bytes(8192, 5);
    const Bytes target = edited_target(source, 100);
    const Bytes patch = encode("bps", source, target);

    Bytes body_damaged = patch;
    body_damaged[8] ^= 1;  // the patch CRC no longer matches
    Bytes other_source = source;
    other_source[17] ^= 1;  // the source CRC does not match
    Bytes wrong_target = patch;
    // Stores another target CRC and a patch CRC that covers it, so only the target check fails.
    wrong_target[wrong_target.size() - 8] ^= 1;
    // The footer holds the source, target and patch checksums, 4 bytes each, so the target's
    // starts 8 bytes from the end. The stale patch checksum is cut off here and a new one is
    // computed over all that remains.
    Bytes resealed(wrong_target.begin(), wrong_target.end() - 4);
    put_le32(resealed, tavrixui_crc32_compute(resealed.data(), resealed.size()));

    Applied a, b, c;
    apply(bps_apply, source, body_damaged, a);
    apply(bps_apply, other_source, patch, b);
    apply(bps_apply, source, resealed, c);
    EXPECT_FALSE(a.ok);
    EXPECT_FALSE(b.ok);
    EXPECT_FALSE(c.ok);
}

TEST(IpsPatch, HeaderAndEofAloneCopiesTheSource)
{
    const Bytes source = random_bytes(300, 6);
    Applied result;
    // The end mark follows the header at once, so no record changes anything.
    apply(ips_apply, source, text("PATCHEOF"), result);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bytes(), source);
}

TEST(IpsPatch, RecordPastTheEndZeroFillsTheGapAndEmptySourceWorks)
{
    Bytes patch = text("PATCH");
    // The offset takes three bytes, highest first, and the size two. The output then ends at
    // 0x1000 + 2 = 0x1002, far beyond the 3 source bytes.
    append(patch, {0x00, 0x10, 0x00, 0x00, 0x02, 0xAA, 0xBB});  // offset 0x1000, 2 bytes
    append(patch, text("EOF"));
    const Bytes source = {1, 2, 3};
    Applied grown, empty;
    apply(ips_apply, source, patch, grown);
    apply(ips_apply, Bytes{}, patch, empty);
    ASSERT_TRUE(grown.ok);
    ASSERT_EQ(grown.size, 0x1002u);
    EXPECT_EQ(grown.data[0], 1);
    EXPECT_EQ(grown.data[2], 3);
    // Index 3 is the first byte after the source and 0xfff the last before the record, so both
    // ends of the gap are checked.
    EXPECT_EQ(grown.data[3], 0);
    EXPECT_EQ(grown.data[0xfff], 0);
    EXPECT_EQ(grown.data[0x1000], 0xAA);
    EXPECT_EQ(grown.data[0x1001], 0xBB);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.size, 0x1002u);
}

TEST(IpsPatch, RecordsWithoutTerminatorAndRunLength)
{
    Bytes patch = text("PATCH");
    // A size of zero turns the record into a run: two bytes of length and then the byte to repeat.
    // No end mark follows, and a patch that stops exactly after a record is accepted.
    append(patch, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x7F});  // run of 3 × 0x7F at 1
    const Bytes source = {0, 0, 0, 0, 0, 9};
    Applied result;
    apply(ips_apply, source, patch, result);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bytes(), (Bytes{0, 0x7F, 0x7F, 0x7F, 0, 9}));  // inside: length unchanged
}

TEST(IpsPatch, MalformedPatchesAreRefused)
{
    struct Bad {
        const char* name;
        Bytes patch;
    };
    Bytes cut_data = text("PATCH");
    append(cut_data, {0x00, 0x00, 0x00, 0x00, 0x05, 1, 2});  // 5 bytes announced, 2 present
    Bytes cut_size = text("PATCH");
    // Three bytes of offset and only the first of the two size bytes.
    append(cut_size, {0x00, 0x00, 0x00, 0x00});
    Bytes cut_run = text("PATCH");
    // The run length is there, but the byte to repeat is not.
    append(cut_run, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03});
    Bytes ips32_huge = text("IPS32");
    // The offset is 0xFFFFFF00 and the run 0xFFFF bytes long, so it would end at 0x10000FEFF. In
    // 32 bits that sum wraps to 0xFEFF and looks small, so the bound only holds if the end is
    // computed in a wider type.
    append(ips32_huge, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01});  // run past the output bound
    const Bad cases[] = {
        {"unknown header", text("PATCX\x00\x00\x00EOF")},
        {"too short", text("PATC")},
        {"header only", text("PATCH")},
        {"cut inside data", cut_data},
        {"cut inside size", cut_size},
        {"cut inside run", cut_run},
        {"beyond the output bound", ips32_huge},
    };
    const Bytes source = random_bytes(64, 7);
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        Applied result;
        // Goes through the applier that picks by header, so an unknown header is refused in the
        // same way as a damaged record.
        apply(rom_patch_apply, source, c.patch, result);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.data, nullptr);
    }
    uint8_t* out = nullptr;
    size_t out_size = 0;
    const Bytes ok = text("PATCHEOF");
    // A null source is accepted only with length 0; here it claims 5 bytes. The next call has a
    // good source but nowhere to put the buffer.
    EXPECT_FALSE(ips_apply(nullptr, 5, ok.data(), ok.size(), &out, &out_size));
    EXPECT_FALSE(ips_apply(source.data(), source.size(), ok.data(), ok.size(), nullptr, &out_size));
}

TEST(IpsPatch, FormatDetection)
{
    EXPECT_EQ(ips_detect_format(nullptr, 10), 0);
    const Bytes patch = text("PATCH"), ips32 = text("IPS32"), bps = text("BPS1"), short_patch = text("PAT");
    EXPECT_EQ(ips_detect_format(patch.data(), 5), 1);
    // The buffer does hold the full header, but the length passed says 4 bytes, and only the
    // length may decide how much is looked at.
    EXPECT_EQ(ips_detect_format(patch.data(), 4), 0);
    EXPECT_EQ(ips_detect_format(ips32.data(), 5), 2);
    EXPECT_EQ(ips_detect_format(bps.data(), 4), 3);
    EXPECT_EQ(ips_detect_format(short_patch.data(), 3), 0);
    EXPECT_EQ(ips_detect_format(text("ABCDE").data(), 5), 0);
}

TEST(BpsPatch, TargetCopyFromTheByteJustWrittenRepeatsIt)
{
    const Bytes source = {};
    const Bytes target(40, 0x42);
    Bytes body = text("BPS1");
    // The three numbers after the header are the source size, the target size and the length of
    // the metadata.
    append(body, bps_number(0));
    append(body, bps_number(40));
    append(body, bps_number(0));
    // A command packs its length less one above two bits of action: 0 reads the source at the
    // output position, 1 takes bytes from the patch, 2 copies from the source and 3 copies from
    // the target.
    append(body, bps_number((0 << 2) | 1));  // target read of 1 byte
    body.push_back(0x42);
    // The copy starts at byte 0 while the output is at byte 1, so from the second byte on it reads
    // what it has just written. It must go forward one byte at a time; a block copy would read
    // bytes not yet filled in. With the first byte this makes 1 + 39 = 40.
    append(body, bps_number((38u << 2) | 3));  // target copy of 39 bytes
    append(body, bps_number(0));              // distance 0: the byte just written
    Applied result;
    apply(bps_apply, source, bps_finish(body, source, target), result);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bytes(), target);
}

TEST(BpsPatch, MalformedPatchesAreRefused)
{
    const Bytes source = random_bytes(32, 8);
    // The target is the start of the source, so a single source read of 16 bytes builds it, and
    // each case below departs from that in one point.
    const Bytes target(source.begin(), source.begin() + 16);
    auto header = [&](uint64_t source_size, uint64_t target_size) {
        Bytes body = text("BPS1");
        append(body, bps_number(source_size));
        append(body, bps_number(target_size));
        append(body, bps_number(0));
        return body;
    };
    struct Bad {
        const char* name;
        Bytes patch;
    };
    // The patch names a source of 31 bytes, while the one it is applied to has 32.
    Bytes wrong_size = header(31, 16);
    append(wrong_size, bps_number(15u << 2));
    Bytes too_long_command = header(32, 16);
    append(too_long_command, bps_number(16u << 2));  // 17 bytes into a 16-byte target
    Bytes read_past_source = header(32, 16);
    append(read_past_source, bps_number((15u << 2) | 2));
    // A copy's distance is signed: the low bit is the sign and the rest the amount, so 20 << 1
    // moves the source cursor forward by 20. The source has only 32 bytes.
    append(read_past_source, bps_number(20u << 1));  // source copy from 20: 16 bytes reach 36
    Bytes copy_unwritten = header(32, 16);
    append(copy_unwritten, bps_number((15u << 2) | 3));
    append(copy_unwritten, bps_number(0));  // target copy before anything is written
    Bytes negative_cursor = header(32, 16);
    append(negative_cursor, bps_number((15u << 2) | 2));
    // An amount of 1 with the sign bit set moves the cursor back from its start at 0.
    append(negative_cursor, bps_number((1u << 1) | 1));  // source cursor to -1
    Bytes too_few_commands = header(32, 16);
    append(too_few_commands, bps_number(7u << 2));  // 8 of 16 bytes
    Bytes trailing = header(32, 16);
    append(trailing, bps_number(15u << 2));
    trailing.push_back(0x80);  // a byte left between the commands and the footer
    // The target is announced as 2^40 bytes, while the one command yields 16.
    Bytes huge_target = header(32, uint64_t(1) << 40);
    append(huge_target, bps_number(15u << 2));
    Bytes long_number = text("BPS1");
    // None of these bytes has the high bit set, so the number goes on past any length a 64-bit
    // value needs.
    append(long_number, Bytes(11, 0x00));  // eleven bytes without an end mark
    append(long_number, bps_number(0));

    // Each body is sealed with matching checksums, so a refusal has to come from the flaw the case
    // is named after and not from the footer.
    const Bad cases[] = {
        {"source size differs", bps_finish(wrong_size, source, target)},
        {"command longer than the space left", bps_finish(too_long_command, source, target)},
        {"source copy past the source", bps_finish(read_past_source, source, target)},
        {"target copy of unwritten bytes", bps_finish(copy_unwritten, source, target)},
        {"negative cursor", bps_finish(negative_cursor, source, target)},
        {"commands end early", bps_finish(too_few_commands, source, target)},
        {"bytes before the footer", bps_finish(trailing, source, target)},
        {"target beyond the output bound", bps_finish(huge_target, source, target)},
        {"number of eleven bytes", bps_finish(long_number, source, target)},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        Applied result;
        apply(bps_apply, source, c.patch, result);
        EXPECT_FALSE(result.ok);
    }
    // The well-formed one of the same shape passes, so the cases above fail for their flaw.
    Bytes good = header(32, 16);
    append(good, bps_number(15u << 2));
    Applied result;
    apply(bps_apply, source, bps_finish(good, source, target), result);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bytes(), target);

    // The smallest complete patch has 4 bytes of header, three one-byte numbers and a 12-byte
    // footer, 19 in all. This one is a byte short.
    Bytes eighteen(18, 0);
    std::memcpy(eighteen.data(), "BPS1", 4);
    Applied short_one;
    apply(bps_apply, source, eighteen, short_one);
    EXPECT_FALSE(short_one.ok);
}

TEST(BpsPatch, EmptyTargetNeedsMetadataEndingAtTheFooter)
{
    const Bytes source = {1, 2, 3};
    Bytes body = text("BPS1");
    append(body, bps_number(3));
    append(body, bps_number(0));
    // Two bytes of metadata and no command: the reader has to skip the metadata by its length and
    // then find itself exactly at the footer. Reading "md" as commands would fail.
    append(body, bps_number(2));
    append(body, text("md"));
    Applied result;
    apply(bps_apply, source, bps_finish(body, source, Bytes{}), result);
    ASSERT_TRUE(result.ok);
    // Only the size is checked, so an applier may return either a null pointer or a buffer for an
    // empty target.
    EXPECT_EQ(result.size, 0u);
}

}  // namespace
