// The snapshot codec on a small section of its own: one description gives the measured size,
// the written bytes and the load, and a load that fails anywhere commits nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/snapshot_codec.h"

namespace {

// A file-level sample plays the live state, and a section function passes each of its fields
// through the codec in a fixed order. The same function is handed to the measure, write and read
// calls, so the order of its field calls is the byte layout. It works on a local copy and stores
// that back only when a load has been accepted. The tests compare exact bytes, then feed in
// damaged bodies and short buffers and check that neither the state nor memory past the capacity
// changes.
struct Sample {
    u8 mode;
    u16 half;
    u32 word;
    u64 clock;
    i16 signed_half;
    i32 signed_word;
    u16 table[3];
    u8 name[4];
    i8 narrow;  // stored as a u16
};

Sample g_sample;

// 1 + 2 + 4 + 8 + 2 + 4 + 6 + 4 + 2 + 3 reserved
constexpr size_t kSampleBytes = 36;

bool sample_section(SnapshotCodec& io)
{
    // Loading overwrites fields one by one, so it must hit a copy; a failure halfway then leaves
    // g_sample whole. When writing, the copy supplies the values.
    Sample s = g_sample;
    io.field(s.mode);
    io.field(s.half);
    io.field(s.word);
    io.field(s.clock);
    io.field(s.signed_half);
    io.field(s.signed_word);
    io.field(s.table);
    io.field(s.name);
    // Widened with its sign: -5 becomes 0xFFFB, two bytes. A load must fit back into the i8 or it
    // fails.
    io.as<u16>(s.narrow);
    io.reserved(3);
    // Comes after the last field, because it also refuses a load that ran short or has bytes left
    // over. The mode rule counts only when loading.
    if (!io.accept(s.mode <= 3))
        return false;
    if (io.is_loading())
        g_sample = s;
    return true;
}

// The same fields, tolerant of a longer body (a newer writer's tail).
bool tolerant_section(SnapshotCodec& io)
{
    Sample s = g_sample;
    io.field(s.mode);
    // Must precede accept, which would otherwise refuse the leftover bytes. Fields not read here
    // keep their current values, as the copy started from g_sample.
    io.ignore_rest();
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        g_sample = s;
    return true;
}

Sample filled()
{
    // Most multi-byte values have differing bytes, so a wrong byte order shows. -70000 needs more
    // than 16 bits, so a cut to a half word would show too.
    Sample s{};
    s.mode = 2;
    s.half = 0xA1B2;
    s.word = 0xC3D4E5F6;
    s.clock = 0x0102030405060708ull;
    s.signed_half = -2;
    s.signed_word = -70000;
    s.table[0] = 0x1111;
    s.table[1] = 0x2222;
    s.table[2] = 0x3333;
    std::memcpy(s.name, "SECT", 4);
    s.narrow = -5;
    return s;
}

std::vector<u8> written(const Sample& s)
{
    g_sample = s;
    // The filler makes skipped bytes visible: the reserved ones must come out as 0x00, not 0xEE.
    std::vector<u8> body(kSampleBytes, 0xEE);
    EXPECT_TRUE(snapshot_section_write(sample_section, body.data(), body.size()));
    return body;
}

bool same(const Sample& a, const Sample& b)
{
    // Padding is compared too, so samples with equal fields match only if their padding agrees.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class SnapshotCodecTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&g_sample, 0, sizeof g_sample); }
};

TEST_F(SnapshotCodecTest, OneDescriptionMeasuresWritesLittleEndianAndLoadsBack)
{
    g_sample = filled();
    EXPECT_EQ(snapshot_section_bytes(sample_section), kSampleBytes);
    const std::vector<u8> body = written(filled());
    const std::vector<u8> expected = {
        0x02,                                            // mode
        0xB2, 0xA1,                                      // half
        0xF6, 0xE5, 0xD4, 0xC3,                          // word
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // clock
        0xFE, 0xFF,                                      // -2
        0x90, 0xEE, 0xFE, 0xFF,                          // -70000
        0x11, 0x11, 0x22, 0x22, 0x33, 0x33,              // table
        'S',  'E',  'C',  'T',                           // name
        0xFB, 0xFF,                                      // -5 as a u16
        0x00, 0x00, 0x00,                                // reserved
    };
    EXPECT_EQ(body, expected);

    // Cleared first, so that a match can only come from the loaded body.
    std::memset(&g_sample, 0, sizeof g_sample);
    ASSERT_TRUE(snapshot_section_read(sample_section, body.data(), body.size()));
    const Sample want = filled();
    EXPECT_TRUE(same(g_sample, want));
    EXPECT_EQ(g_sample.narrow, -5);
    EXPECT_EQ(g_sample.signed_word, -70000);
}

TEST_F(SnapshotCodecTest, EveryRefusedLoadLeavesTheStateAsItWas)
{
    const std::vector<u8> good = written(filled());
    struct Case {
        const char* what;
        std::vector<u8> body;
    };
    std::vector<Case> cases;
    // The lengths cut the body before anything, after mode, after clock (1 + 2 + 4 + 8 = 15) and
    // inside the reserved bytes.
    for (size_t n : {size_t(0), size_t(1), size_t(15), kSampleBytes - 1})
        cases.push_back({"truncated", std::vector<u8>(good.begin(), good.begin() + long(n))});
    std::vector<u8> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte too long", longer});
    std::vector<u8> bad_mode = good;
    // The largest mode the section accepts is 3.
    bad_mode[0] = 4;
    cases.push_back({"refused by the validate step", bad_mode});
    std::vector<u8> wide = good;
    // The narrow field starts at 31 = 1 + 2 + 4 + 8 + 2 + 4 + 6 + 4, low byte first.
    wide[31] = 0x2C;  // 0x012C = 300 does not fit the i8 it is loaded into
    wide[32] = 0x01;
    cases.push_back({"value wider than its field", wide});

    // Differs from the sample in the bodies, so a partial commit would be noticed.
    Sample before{};
    before.mode = 1;
    before.word = 0x12345678;
    for (const Case& c : cases) {
        g_sample = before;
        EXPECT_FALSE(snapshot_section_read(sample_section, c.body.data(), c.body.size()))
            << c.what << " (" << c.body.size() << " bytes)";
        EXPECT_TRUE(same(g_sample, before)) << c.what;
    }
    g_sample = before;
    EXPECT_FALSE(snapshot_section_read(sample_section, nullptr, kSampleBytes)) << "no body";
    EXPECT_TRUE(same(g_sample, before));
}

TEST_F(SnapshotCodecTest, AWriteThatDoesNotFitFailsAndStaysInsideTheBuffer)
{
    g_sample = filled();
    // 20 falls inside signed_word, which takes bytes 17 to 20 and so lacks its last one.
    for (size_t capacity : {size_t(0), size_t(1), size_t(20), kSampleBytes - 1}) {
        // Larger than any capacity passed, so a small overrun lands in filler that the loop below
        // checks.
        std::vector<u8> buffer(kSampleBytes + 4, 0xEE);
        EXPECT_FALSE(snapshot_section_write(sample_section, buffer.data(), capacity)) << capacity;
        for (size_t i = capacity; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "capacity " << capacity << " byte " << i;
    }
    EXPECT_FALSE(snapshot_section_write(sample_section, nullptr, kSampleBytes));
    // The validate step refuses loads only: a live state is written as it is.
    g_sample.mode = 9;
    std::vector<u8> buffer(kSampleBytes);
    EXPECT_TRUE(snapshot_section_write(sample_section, buffer.data(), buffer.size()));
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(SnapshotCodecTest, ALongerBodyLoadsOnlyWhereTheSectionIgnoresItsRest)
{
    std::vector<u8> body = {3, 0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(snapshot_section_read(tolerant_section, body.data(), body.size()));
    EXPECT_EQ(g_sample.mode, 3);
    EXPECT_FALSE(snapshot_section_read(tolerant_section, body.data(), 0)) << "the fields it reads must be there";
    // The ignored rest adds nothing to the measured size; only mode counts.
    EXPECT_EQ(snapshot_section_bytes(tolerant_section), 1u);
}

TEST_F(SnapshotCodecTest, AFailedCodecMovesNoMoreBytesAndLoadsZeros)
{
    const u8 body[3] = {1, 2, 3};
    SnapshotCodec io = SnapshotCodec::loading(body, sizeof body);
    u32 word = 0xFFFFFFFF;
    // The result is zero, not a partial 0x00030201 built from the bytes present.
    io.field(word);  // 4 bytes are not there
    EXPECT_FALSE(io.ok());
    EXPECT_EQ(word, 0u);
    u8 byte = 0xFF;
    io.field(byte);  // 1 byte would be, but the codec has failed
    EXPECT_EQ(byte, 0u);
    // A refused read consumes nothing, and the failure sticks: even accept(true) is false
    // afterwards.
    EXPECT_EQ(io.offset(), 0u);
    EXPECT_FALSE(io.accept(true));
}

} // namespace
