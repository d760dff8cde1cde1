// The snapshot codec on a small section of its own: one description gives the measured size,
// the written bytes and the load, and a load that fails anywhere commits nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/machine/snapshot_codec.h"

namespace {

// Puts section functions, each a list of fields handed to a codec, through measuring, writing and
// reading, and compares the bytes and the state that result. A section copies its global into a
// local, passes fields of the copy through the codec, and stores the copy back only when accept
// succeeds on a load. The globals g_sample and g_bounded are thus the live state: tests fill them
// before a write and overwrite them before a read, so that what is compared came from the body.
// The later tests turn to bounds, refusal messages and the listing of fields.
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

// Measuring, writing and loading all run this code, so the order of the calls is the byte layout:
// moving one line changes every body. The fields go through a local copy because a load can fail
// halfway, and a truncated body would otherwise leave g_sample half old and half new.
bool sample_section(SnapshotCodec& io)
{
    Sample s = g_sample;
    io.field(s.mode);
    io.field(s.half);
    io.field(s.word);
    io.field(s.clock);
    io.field(s.signed_half);
    io.field(s.signed_word);
    io.field(s.table);
    io.field(s.name);
    // Takes two bytes in the body though the member is an i8: -5 goes out as 0xFFFB, and on a load
    // the u16 has to fit back into the i8 or the codec refuses it.
    io.as<u16>(s.narrow);
    io.reserved(3);
    // On a load accept is false when mode is above 3 or when the codec has already failed, so it
    // has to stand before the commit below.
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
    // Bytes after mode are accepted unread on a load, and the measured size stays 1. The mode byte
    // itself is still required: an empty body is refused.
    io.ignore_rest();
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        g_sample = s;
    return true;
}

// The bytes of half, word and clock all differ, so a swapped byte order shows in the body. The
// negative values show that signs survive, also in narrow, which is widened on its way out.
Sample filled()
{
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

// Leaves g_sample holding s, so a caller that goes on to test a load must overwrite it first. The
// buffer starts as 0xEE so that a byte the section skips, a reserved one for instance, cannot pass
// for a written zero.
std::vector<u8> written(const Sample& s)
{
    g_sample = s;
    std::vector<u8> body(kSampleBytes, 0xEE);
    EXPECT_TRUE(snapshot_section_write(sample_section, body.data(), body.size()));
    return body;
}

bool same(const Sample& a, const Sample& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class SnapshotCodecTest : public ::testing::Test {
protected:
    // g_sample outlives each test, so it is cleared here. memset also zeroes the padding between
    // the members, which same() compares along with them.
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

    // written() has left g_sample equal to the expected state; cleared, it can match again only
    // through the read.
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
    // 15 bytes end exactly after clock (1 + 2 + 4 + 8), so there the next field finds nothing at
    // all; 35 bytes lack just the last reserved byte, when all the real fields have already been
    // read.
    for (size_t n : {size_t(0), size_t(1), size_t(15), kSampleBytes - 1})
        cases.push_back({"truncated", std::vector<u8>(good.begin(), good.begin() + long(n))});
    std::vector<u8> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte too long", longer});
    std::vector<u8> bad_mode = good;
    bad_mode[0] = 4;
    cases.push_back({"refused by the validate step", bad_mode});
    std::vector<u8> wide = good;
    wide[31] = 0x2C;  // 0x012C = 300 does not fit the i8 it is loaded into
    wide[32] = 0x01;
    cases.push_back({"value wider than its field", wide});

    // Differs from the good body in mode (1 against 2) and in word, so a load that committed
    // before it failed would show.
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

// The buffer is larger than the capacity passed in, so a write past the capacity lands in bytes
// the test can inspect. Capacity 20 falls inside signed_word, which takes bytes 17 to 20: three of
// its bytes would fit, the fourth would not.
TEST_F(SnapshotCodecTest, AWriteThatDoesNotFitFailsAndStaysInsideTheBuffer)
{
    g_sample = filled();
    for (size_t capacity : {size_t(0), size_t(1), size_t(20), kSampleBytes - 1}) {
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
    EXPECT_EQ(snapshot_section_bytes(tolerant_section), 1u);
}

TEST_F(SnapshotCodecTest, AFailedCodecMovesNoMoreBytesAndLoadsZeros)
{
    // Three bytes for a four-byte field: the failed read gives 0, not the bytes that were there,
    // and the offset stays 0. The failure is sticky, so the next one-byte field also loads 0
    // although body[0] holds 1.
    const u8 body[3] = {1, 2, 3};
    SnapshotCodec io = SnapshotCodec::loading(body, sizeof body);
    u32 word = 0xFFFFFFFF;
    io.field(word);  // 4 bytes are not there
    EXPECT_FALSE(io.ok());
    EXPECT_EQ(word, 0u);
    u8 byte = 0xFF;
    io.field(byte);  // 1 byte would be, but the codec has failed
    EXPECT_EQ(byte, 0u);
    EXPECT_EQ(io.offset(), 0u);
    EXPECT_FALSE(io.accept(true));
}

// A section whose fields carry their bounds: a signed range, a bound taken from the field
// before it, an array with one bound, a register of a few bits, and a check no range says.
struct Bounded {
    i16 offset;
    u8 divider;
    u32 remainder;  // below the divider
    u8 flags[3];
    u32 reg;        // bits 0-7 and 24-30
    u16 even;
};
Bounded g_bounded;
// Fields are packed in the body, so this is the sum of their widths, 16, and not sizeof(Bounded),
// which also counts alignment padding.
constexpr size_t kBoundedBytes = 2 + 1 + 4 + 3 + 4 + 2;

bool bounded_section(SnapshotCodec& io)
{
    Bounded b = g_bounded;
    io.field(b.offset, "offset", -1024, 1023);
    io.field(b.divider, "divider", 1, 8);
    // The bound uses the divider that has just passed through the codec, so divider must stay
    // ahead of remainder. With a loaded divider of 2 the range is 0..1, and a remainder of 4 is
    // refused.
    io.field(b.remainder, "remainder", 0, b.divider - 1u);
    io.field(b.flags, "flag", 0, 1);
    io.bits(b.reg, "reg", -1, 0x7F0000FFu);
    io.field(b.even);
    // A rule that no range can state. It moves no bytes, and its refusal message is the name
    // alone, without a value.
    io.check_field(b.even % 2 == 0, "even");
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        g_bounded = b;
    return true;
}

bool same(const Bounded& a, const Bounded& b)
{
    return a.offset == b.offset && a.divider == b.divider && a.remainder == b.remainder &&
           std::memcmp(a.flags, b.flags, sizeof a.flags) == 0 && a.reg == b.reg && a.even == b.even;
}

// Bounds are enforced on loads only, and the tests rely on it: this writes values such as offset
// -1025 or divider 0 into a body, which the read then has to refuse. It overwrites g_bounded.
std::vector<u8> bounded_body(const Bounded& b)
{
    g_bounded = b;
    std::vector<u8> body(kBoundedBytes);
    EXPECT_TRUE(snapshot_section_write(bounded_section, body.data(), body.size()));
    return body;
}

// Each case changes one member of a state that loads, so the message can name only the field under
// test. An accepted load must give exactly the changed state, and a refused one must leave the
// earlier state in place.
TEST(SnapshotCodecBounds, EachFieldLoadsAtTheEndsOfItsBoundAndIsRefusedByNameOnePast)
{
    const Bounded sane{-3, 5, 4, {0, 1, 0}, 0x010000F0u, 6};
    struct Case {
        const char* what;
        void (*change)(Bounded&);
        const char* refusal;  // null: loads
    };
    const Case cases[] = {
        {"offset at its smallest", [](Bounded& b) { b.offset = -1024; }, nullptr},
        {"offset at its largest", [](Bounded& b) { b.offset = 1023; }, nullptr},
        {"offset one below", [](Bounded& b) { b.offset = -1025; }, "offset=-1025 (-1024..1023)"},
        {"offset one past", [](Bounded& b) { b.offset = 1024; }, "offset=1024 (-1024..1023)"},
        {"divider one below", [](Bounded& b) { b.divider = 0; }, "divider=0 (1..8)"},
        {"remainder at its largest", [](Bounded& b) { b.remainder = 4; }, nullptr},
        {"remainder at the divider", [](Bounded& b) { b.remainder = 5; }, "remainder=5 (0..4)"},
        {"a smaller divider bounds the remainder", [](Bounded& b) { b.divider = 2; }, "remainder=4 (0..1)"},
        {"the last flag one past", [](Bounded& b) { b.flags[2] = 2; }, "flag[2]=2 (0..1)"},
        {"every bit of the register", [](Bounded& b) { b.reg = 0x7F0000FFu; }, nullptr},
        {"a bit outside", [](Bounded& b) { b.reg = 0x00000100u; }, "reg=0x100 (bits 0x7F0000FF)"},
        {"the top bit", [](Bounded& b) { b.reg = 0x80000000u; }, "reg=0x80000000 (bits 0x7F0000FF)"},
        {"an odd value", [](Bounded& b) { b.even = 7; }, "even"},
        {"a plain field at its largest", [](Bounded& b) { b.even = 0xFFFE; }, nullptr},
    };
    // A state valid in itself that differs from sane in every member, so a partial commit would
    // show whichever field was refused.
    const Bounded before{7, 8, 7, {1, 1, 1}, 0x7F000000u, 2};
    for (const Case& c : cases) {
        Bounded b = sane;
        c.change(b);
        const std::vector<u8> body = bounded_body(b);
        g_bounded = before;
        char why[128] = "untouched";
        const bool loaded = snapshot_section_read(bounded_section, body.data(), body.size(), nullptr, why, sizeof why);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(loaded) << c.what << ": " << why;
            EXPECT_TRUE(same(g_bounded, b)) << c.what;
        } else {
            EXPECT_FALSE(loaded) << c.what;
            EXPECT_STREQ(why, c.refusal) << c.what;
            EXPECT_TRUE(same(g_bounded, before)) << c.what << ": changed by a refused load";
        }
    }
}

TEST(SnapshotCodecBounds, ARefusalThatIsNoFieldsSaysWhatWasWrongWithTheBody)
{
    // Each value lies within its bound (divider 1 allows only remainder 0), so the length of the
    // body is the only thing left to refuse.
    const std::vector<u8> body = bounded_body(Bounded{0, 1, 0, {}, 0, 0});
    char why[128];
    EXPECT_FALSE(snapshot_section_read(bounded_section, body.data(), body.size() - 1, nullptr, why, sizeof why));
    EXPECT_STREQ(why, "a body of 15 bytes, short of its fields");
    std::vector<u8> longer = body;
    longer.push_back(0);
    EXPECT_FALSE(snapshot_section_read(bounded_section, longer.data(), longer.size(), nullptr, why, sizeof why));
    EXPECT_STREQ(why, "a body of 17 bytes where its fields take 16");
    EXPECT_FALSE(snapshot_section_read(bounded_section, nullptr, 4, nullptr, why, sizeof why));
    EXPECT_STREQ(why, "no body");
}

// A pass hands every field to the sink, where it lies and what it may hold: what the tests
// that try each field of the machine's sections at its ends go by.
TEST(SnapshotCodecBounds, APassListsEveryFieldWithItsPlaceAndBound)
{
    g_bounded = Bounded{0, 3, 1, {}, 0, 0};
    std::vector<SnapshotField> seen;
    std::vector<u8> body(kBoundedBytes);
    SnapshotCodec io = SnapshotCodec::writing(body.data(), body.size());
    // The sink is a plain function pointer, so the lambda captures nothing and reaches the vector
    // through the context argument.
    io.set_field_sink(
        [](void* context, const SnapshotField& f) { static_cast<std::vector<SnapshotField>*>(context)->push_back(f); },
        &seen);
    ASSERT_TRUE(bounded_section(io));
    struct Want {
        const char* name;
        i32 index;
        size_t offset;
        u8 width;
        bool is_signed;
        u64 lo, hi, mask;
    };
    // An array gives one entry per element with its index, other fields carry -1. Bounds are held
    // as u64, so -1024 appears sign-extended. The divider is 3 here, hence 2 as the top of
    // remainder. The unnamed field gets the full range of its width, and the check follows as an
    // entry of width 0 at offset 16.
    const Want want[] = {
        {"offset", -1, 0, 2, true, u64(i64(-1024)), 1023, 0xFFFF},
        {"divider", -1, 2, 1, false, 1, 8, 0xFF},
        {"remainder", -1, 3, 4, false, 0, 2, 0xFFFFFFFF},
        {"flag", 0, 7, 1, false, 0, 1, 0xFF},
        {"flag", 1, 8, 1, false, 0, 1, 0xFF},
        {"flag", 2, 9, 1, false, 0, 1, 0xFF},
        {"reg", -1, 10, 4, false, 0, 0x7F0000FF, 0x7F0000FF},
        {nullptr, -1, 14, 2, false, 0, 0xFFFF, 0xFFFF},
        {"even", -1, 16, 0, false, 0, 0, 0},
    };
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        const SnapshotField& f = seen[i];
        const Want& w = want[i];
        // A field without a name has a null pointer, which is mapped to an empty string on both
        // sides before the comparison.
        EXPECT_STREQ(f.name ? f.name : "", w.name ? w.name : "") << i;
        EXPECT_EQ(f.index, w.index) << i;
        EXPECT_EQ(f.offset, w.offset) << i;
        EXPECT_EQ(f.width, w.width) << i;
        EXPECT_EQ(f.is_signed, w.is_signed) << i;
        EXPECT_EQ(f.lo, w.lo) << i;
        EXPECT_EQ(f.hi, w.hi) << i;
        EXPECT_EQ(f.mask, w.mask) << i;
    }
}

} // namespace
