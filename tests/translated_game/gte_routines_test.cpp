// The GTE library's routines against the tests' own integer arithmetic (gte_oracle.h): the
// start-up's status bit and control registers, the patch laid over the kernel's exception
// handler inside a critical section and before the cache flush, matrix products and their
// translation, vectors short and long, the registers copied back, the matrix stack pushed
// past its depth and popped past empty, rotation from angles and scaling.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/irq_check.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gte_oracle.h"
#include "translated_bios/library_addresses.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;

using namespace game;
using gte::Rotation;
using gte::Triple;

constexpr u32 kV0 = 2, kRa = 31, kSr = 12;
constexpr u32 kA = 0x80100000, kB = 0x80100040, kOut = 0x80100080, kVec = 0x801000C0, kVecOut = 0x801000E0;

GteMatrix matrix(const Rotation& m, std::array<i32, 3> t, i16 pad = 0)
{
    GteMatrix out;
    out.m = m;
    out.t = t;
    out.pad = pad;
    return out;
}

// A table of matrices: the identity, a rotation, mixed signs with large elements, and one
// whose products saturate.
const std::vector<GteMatrix>& matrices()
{
    static const std::vector<GteMatrix> table{
        matrix(gte::identity(), {100, -200, 300}),
        matrix(Rotation{{{3547, -2048, 0}, {2048, 3547, 0}, {0, 0, 4096}}}, {70000, -1, 5}),
        matrix(Rotation{{{-4096, 123, -5000}, {16384, -3, 7}, {0, 9000, -4096}}}, {-7, 0x7FFFFFFF, 1}),
        matrix(Rotation{{{16384, 0, 0}, {0, 16384, 0}, {0, 0, -16384}}}, {1, 2, 3}),
    };
    return table;
}

// What a routine that stores a product leaves in out: the product, the pad from IR3's sign,
// the translation as it was (or as given).
GteMatrix stored_product(const GteMatrix& a, const GteMatrix& b, const std::array<i32, 3>& t)
{
    GteMatrix out;
    out.m = gte::product(a.m, b.m);
    out.pad = out.m[2][2] < 0 ? -1 : 0;
    out.t = t;
    return out;
}

const GteMatrix kPrefill = matrix(Rotation{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, {0x11111111, 0x22222222, 0x33333333},
                                  0x5555);

TEST(GteStartUp, SetsTheCoprocessorBitAndTheLibraryDefaults)
{
    GameMachine g;
    // Interrupts on as the game runs (the patch's critical section turns them on again when
    // it leaves), no line enabled.
    const u32 sr = (g.ctx->cop0[kSr] | 0x401) & ~0x40000000u;
    g.ctx->cop0[kSr] = sr;
    g.guest_store_word(0x1F801074, 0);
    ASSERT_EQ(g.call(kGteStartUp), End::Returned);
    EXPECT_EQ(g.ctx->cop0[kSr], sr | 0x40000000u);
    const std::pair<u32, u32> defaults[] = {{29, 341}, {30, 256}, {26, 1000}, {27, 0xFFFFEF9E},
                                            {28, 0x01400000}, {24, 0}, {25, 0}};
    for (const auto& [reg, value] : defaults)
        EXPECT_EQ(g.gte_ctrl(reg), value) << reg;
    EXPECT_EQ(g.word(kGteStartUpSavedRa), kSentinel);
}

// The patch: the handler the kernel's C0 table names gets the image's 14 words (and the word
// after them stays), every one stored with interrupts off, after the critical section was
// entered and before the cache flush; the section is left after the flush.
TEST(GteStartUp, PatchLaysTheImageWordsOverTheKernelsHandlerInsideTheCriticalSection)
{
    GameMachine g;
    const u32 handler = g.word(virezazi::kC0Table + 4 * kC0ExceptionHandlerSlot);
    ASSERT_EQ(handler, virezazi::kExceptionEntry);
    const u32 after = g.word(handler + 56);
    g.guest_store_word(0x1F801074, 0);  // no interrupt line enabled meanwhile
    g.ctx->cop0[kSr] |= 1;
    struct Copy {
        u32 address;
        bool interrupts_on;
        size_t dispatches;
    };
    std::vector<Copy> copies;
    g.m.on_store = [&](u32 address, u32, u32) {
        if ((address & 0x1FFFFFFF) - handler < 56)
            copies.push_back({address & 0x1FFFFFFF, (g.ctx->cop0[kSr] & 1) != 0, g.m.dispatches().size()});
    };
    ASSERT_EQ(g.call(kGteStartUp), End::Returned);
    g.m.on_store = nullptr;

    const GameImage& image = g.image();
    for (u32 i = 0; i < kGteExceptionPatchCount; ++i)
        EXPECT_EQ(g.word(handler + 4 * i), image.word_at(kGteExceptionPatchWords + 4 * i)) << i;
    EXPECT_EQ(g.word(handler + 56), after);

    // The order of the calls, and where the copies fall among them.
    auto index_of = [&](u32 pc) {
        const auto& log = g.m.dispatches();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].pc == (pc & 0x1FFFFFFF))
                return i;
        return log.size();
    };
    const size_t enter = index_of(kEnterCriticalSection), table = index_of(kVectorB0),
                 flush = index_of(kFlushCacheStub), leave = index_of(kLeaveCriticalSection);
    ASSERT_LT(leave, g.m.dispatches().size());
    EXPECT_LT(enter, table);
    EXPECT_LT(table, flush);
    EXPECT_LT(flush, leave);
    ASSERT_EQ(copies.size(), kGteExceptionPatchCount);
    for (u32 i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].address, handler + 4 * i) << "ascending";
        EXPECT_FALSE(copies[i].interrupts_on) << i;
        EXPECT_GT(copies[i].dispatches, table) << i;
        EXPECT_LE(copies[i].dispatches, flush) << i;
    }
    EXPECT_EQ(g.ctx->cop0[kSr] & 1, 1u) << "left the section";
    EXPECT_EQ(g.m.calls_to(kFlushCacheStub).size(), 1u);
}

// Resumed at the copy loop's head with the registers a pass left, the copy goes on with the
// word at t2 up to the last patch word, then flushes, leaves the section and returns to the
// ra the routine saved.
TEST(GteStartUp, PatchResumedInItsCopyLoopGoesOnFromTheRegisters)
{
    GameMachine g;
    constexpr u32 kTarget = 0x80100000, kT1 = 9, kT2 = 10, kV1 = 3;
    g.m.fill(kTarget, 16, 0);
    g.put_word(kExceptionPatchSavedRa, kSentinel);
    g.r[kT2] = kGteExceptionPatchWords + 44;
    g.r[kT1] = kGteExceptionPatchWords + 56;
    g.r[kV0] = kTarget;
    g.r[kV1] = 0;
    ASSERT_EQ(g.call(0x800D787C), End::Returned);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(g.word(kTarget + 4 * i), g.image().word_at(kGteExceptionPatchWords + 44 + 4 * i)) << i;
    EXPECT_EQ(g.word(kTarget + 12), 0u);
    EXPECT_EQ(g.m.sequence_of({kFlushCacheStub, kLeaveCriticalSection, kSentinel}),
              (std::vector<u32>{kFlushCacheStub, kLeaveCriticalSection, kSentinel}));
}

// The patch's copy loop in guest cycles, loads untimed, resumed at its head as above with the
// flush and the section's end stood in (at no cost): a word is one pass (its load untimed),
// then the flush's call, the section's end call and the return (the saved ra's load).
TEST(GteStartUp, PatchsCopyLoopCostsAPassAWord)
{
    GameMachine g;
    constexpr u32 kTarget = 0x80100000, kT1 = 9, kT2 = 10, kEnd = kExceptionPatch + kExceptionPatchBytes;
    g.record_calls(kFlushCacheStub);
    g.record_calls(kLeaveCriticalSection);
    g.time_loads(false);
    for (u32 words : {1u, 3u, kGteExceptionPatchCount}) {
        SCOPED_TRACE(words);
        for (int warm = 0; warm < 2; ++warm) {
            g.m.fill(kTarget, 4 * kGteExceptionPatchCount + 4, 0);
            g.put_word(kExceptionPatchSavedRa, kSentinel);
            g.r[kT2] = kGteExceptionPatchWords + 4 * (kGteExceptionPatchCount - words);
            g.r[kT1] = kGteExceptionPatchWords + 4 * kGteExceptionPatchCount;
            g.r[kV0] = kTarget;
            g.forget_calls();
            ASSERT_EQ(g.call(0x800D787C), End::Returned);
        }
        EXPECT_EQ(g.cycles(), words * (instructions_of({{0x800D787C, 0x800D7890}}) - 1) +
                                  instructions_of({{0x800D7890, kEnd}}) - 1);
        for (u32 i = 0; i < words; ++i)
            EXPECT_EQ(g.word(kTarget + 4 * i),
                      g.image().word_at(kGteExceptionPatchWords + 4 * (kGteExceptionPatchCount - words + i)))
                << i;
        EXPECT_EQ(g.word(kTarget + 4 * words), 0u);
        EXPECT_EQ(g.calls_of(kFlushCacheStub).size(), 1u);
        EXPECT_EQ(g.calls_of(kLeaveCriticalSection).size(), 1u);
    }
}

TEST(GteMatrices, ProductsOverATableOfMatrices)
{
    GameMachine g;
    for (size_t i = 0; i < matrices().size(); ++i)
        for (size_t j = 0; j < matrices().size(); ++j) {
            const GteMatrix& a = matrices()[i];
            const GteMatrix& b = matrices()[j];
            SCOPED_TRACE(testing::Message() << "A " << i << ", B " << j);
            g.put_bytes(kA, gte_matrix_bytes(a));
            g.put_bytes(kB, gte_matrix_bytes(b));

            // With the translation: A x B and A x B.t + A.t.
            g.put_bytes(kOut, gte_matrix_bytes(kPrefill));
            ASSERT_EQ(g.call(kGteCompose, {kA, kB, kOut}), End::Returned);
            const Triple t = gte::compose_translation(a, b);
            EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)), stored_product(a, b, t));
            EXPECT_EQ(g.r[kV0], kOut);
            const auto words = gte_matrix_words(a);
            for (u32 k = 0; k < 4; ++k)
                EXPECT_EQ(g.gte_ctrl(k), words[k]) << "RT holds A";

            // Rotation only: the translation stays.
            g.put_bytes(kOut, gte_matrix_bytes(kPrefill));
            ASSERT_EQ(g.call(kGteMulRotation, {kA, kB, kOut}), End::Returned);
            EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)), stored_product(a, b, kPrefill.t));
            EXPECT_EQ(g.r[kV0], kOut);

            // With the RT loaded before: into out, and in place.
            ASSERT_EQ(g.call(kGteLoadRotation, {kA}), End::Returned);
            g.put_bytes(kOut, gte_matrix_bytes(kPrefill));
            ASSERT_EQ(g.call(kGteMulCurrent, {kB, kOut}), End::Returned);
            EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)), stored_product(a, b, kPrefill.t));
            EXPECT_EQ(g.r[kV0], kOut);
            ASSERT_EQ(g.call(kGteMulCurrentInPlace, {kB}), End::Returned);
            EXPECT_EQ(gte_matrix_from(g.bytes(kB, 32)), stored_product(a, b, b.t));
            EXPECT_EQ(g.r[kV0], kB);

            // Into RT, nothing stored: the registers copied back hold the product.
            g.put_bytes(kB, gte_matrix_bytes(b));
            g.put_bytes(kOut, gte_matrix_bytes(kPrefill));
            ASSERT_EQ(g.call(kGteLoadProduct, {kA, kB}), End::Returned);
            EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)), kPrefill);
            EXPECT_EQ(g.r[kV0], kA);
            ASSERT_EQ(g.call(kGteStoreRotation, {kOut}), End::Returned);
            EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)).m, gte::product(a.m, b.m));
        }
}

TEST(GteMatrices, ShortAndLongVectors)
{
    const std::vector<GteShortVector> shorts{
        {0, 0, 0, 0x7777}, {4096, -4096, 100, 0}, {30000, -30000, 32767, 1}, {-32768, 1, -1, -1}};
    const std::vector<GteLongVector> longs{
        {1, 2, 3},
        {-1, -32768, 32767},
        {0x3FFFFFFF, -0x3FFFFFFF, 12345678},
        {0x40000000, -0x40000001, 0x7FFFFFFF},
        {std::numeric_limits<i32>::min(), 65535, -65536},
    };
    GameMachine g;
    for (size_t i = 0; i < matrices().size(); ++i) {
        const GteMatrix& m = matrices()[i];
        g.put_bytes(kA, gte_matrix_bytes(m));
        for (const GteShortVector& v : shorts) {
            SCOPED_TRACE(testing::Message() << "M " << i << ", v " << v.x << " " << v.y << " " << v.z);
            g.put_bytes(kVec, gte_vector_bytes(v));
            // The full MAC results.
            ASSERT_EQ(g.call(kGteRotateMac, {kA, kVec, kVecOut}), End::Returned);
            const Triple mac = gte::apply_mac(m.m, v);
            EXPECT_EQ(gte_long_vector_from(g.bytes(kVecOut, 12)), (GteLongVector{mac[0], mac[1], mac[2]}));
            EXPECT_EQ(g.r[kV0], kVecOut);
            // The long-vector routine agrees for components that fit 16 bits.
            if (v.x != -32768) {
                g.put_bytes(kVec + 16, gte_vector_bytes(GteLongVector{v.x, v.y, v.z}));
                ASSERT_EQ(g.call(kGteRotateLong, {kA, kVec + 16, kVecOut + 16}), End::Returned);
                EXPECT_EQ(g.bytes(kVecOut + 16, 12), g.bytes(kVecOut, 12));
            }
            // The saturated IR results with the RT loaded before; v0 is the third argument.
            ASSERT_EQ(g.call(kGteLoadRotation, {kA}), End::Returned);
            ASSERT_EQ(g.call(kGteRotateShort, {kVec, kVecOut, 0xCAFE}), End::Returned);
            const auto ir = gte::apply_saturated(m.m, v);
            EXPECT_EQ(gte_long_vector_from(g.bytes(kVecOut, 12)), (GteLongVector{ir[0], ir[1], ir[2]}));
            EXPECT_EQ(g.r[kV0], 0xCAFEu);
        }
        for (const GteLongVector& v : longs) {
            SCOPED_TRACE(testing::Message() << "M " << i << ", long " << v.x << " " << v.y << " " << v.z);
            g.put_bytes(kVec, gte_vector_bytes(v));
            ASSERT_EQ(g.call(kGteRotateLong, {kA, kVec, kVecOut}), End::Returned);
            const Triple out = gte::apply_long(m.m, v);
            EXPECT_EQ(gte_long_vector_from(g.bytes(kVecOut, 12)), (GteLongVector{out[0], out[1], out[2]}));
            EXPECT_EQ(g.r[kV0], kVecOut);
        }
    }
}

// The sign-magnitude split of a long component the routine makes: v = high x 32768 + low,
// both with v's sign.
std::pair<u32, u32> split(i32 v)
{
    const u32 magnitude = v < 0 ? 0u - static_cast<u32>(v) : static_cast<u32>(v);
    const u32 high = magnitude >> 15, low = magnitude & 0x7FFF;
    return v < 0 ? std::pair<u32, u32>{0u - high, 0u - low} : std::pair<u32, u32>{high, low};
}

const std::vector<GteLongVector> kLongVectors{
    {70000, -5, 3},
    {-70000, 123456, -1},
    {0x3FFFFFFF, -0x3FFFFFFF, 12345},
    {-1, -32768, 32767},
    {-0x12345, -0x7FFF, -0x8000},
};

// The words at 0x800D6F88, 0x800D6FB0 and 0x800D6FD8, which no path reaches: entered there
// with the rotation loaded, the components before it split and its own whole in its
// register, the routine splits it again (its part above 15 bits by an arithmetic shift, its
// low 15 bits kept) and goes on: the result of the whole routine for the same vector.
TEST(GteMatrices, TheWordsNoPathReachesSplitTheirComponentAgain)
{
    constexpr u32 kT0 = 8, kT3 = 11;
    const u32 entries[] = {0x800D6F88, 0x800D6FB0, 0x800D6FD8};
    GameMachine g;
    for (size_t i = 0; i < matrices().size(); ++i) {
        const GteMatrix& m = matrices()[i];
        g.put_bytes(kA, gte_matrix_bytes(m));
        for (const GteLongVector& v : kLongVectors)
            for (u32 k = 0; k < 3; ++k) {
                SCOPED_TRACE(testing::Message() << "M " << i << ", v " << v.x << " " << v.y << " " << v.z
                                                << ", entered at component " << k);
                ASSERT_EQ(g.call(kGteLoadRotation, {kA}), End::Returned);
                const i32 in[3] = {v.x, v.y, v.z};
                for (u32 j = 0; j < 3; ++j) {
                    g.r[kT0 + j] = static_cast<u32>(in[j]);
                    if (j < k) {
                        g.r[kT3 + j] = split(in[j]).first;
                        g.r[kT0 + j] = split(in[j]).second;
                    }
                }
                g.m.fill(kVecOut, 12, 0xEE);
                ASSERT_EQ(g.call(entries[k], {0, 0, kVecOut}), End::Returned);
                const Triple out = gte::apply_long(m.m, v);
                EXPECT_EQ(gte_long_vector_from(g.bytes(kVecOut, 12)), (GteLongVector{out[0], out[1], out[2]}));
                EXPECT_EQ(g.r[kV0], kVecOut);
            }
    }
}

// Interrupted at any block start a path reaches and resumed there, the long-vector routine
// stores what it stores without the interrupt (every sign of the components and of their
// high products).
TEST(GteMatrices, TheLongVectorRoutineResumedAtEachBlockStart)
{
    GameMachine g;
    std::vector<std::pair<size_t, GteLongVector>> cases;
    for (size_t i = 0; i < matrices().size(); ++i)
        for (const GteLongVector& v : kLongVectors)
            cases.push_back({i, v});
    const auto run = [&](size_t c) {
        g.put_bytes(kA, gte_matrix_bytes(matrices()[cases[c].first]));
        g.put_bytes(kVec, gte_vector_bytes(cases[c].second));
        g.m.fill(kVecOut, 12, 0xEE);
        const End end = g.call(kGteRotateLong, {kA, kVec, kVecOut});
        return std::to_string(static_cast<int>(end)) + g.bytes(kVecOut, 12) + le32(g.r[kV0]);
    };
    const std::vector<u32> starts{0x800D6F70, 0x800D6F8C, 0x800D6F90, 0x800D6F98, 0x800D6FB4, 0x800D6FB8,
                                  0x800D6FC0, 0x800D6FDC, 0x800D6FE0, 0x800D701C, 0x800D702C, 0x800D7030,
                                  0x800D7038, 0x800D7048, 0x800D704C, 0x800D7054, 0x800D7064, 0x800D7068};
    EXPECT_EQ(check_resumes(g, starts, cases.size(), run), std::vector<u32>{});
}

// With the callback manager installed, the vertical blanks that come while the long-vector
// routine runs again and again are taken inside it, at its block starts, through the kernel's
// exception entry and the manager's dispatcher; every call stores what the arithmetic gives.
TEST(GteMatrices, VerticalBlanksTakenInsideTheLongVectorRoutineChangeNothing)
{
    GameMachine g;
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    const GteMatrix& m = matrices()[1];
    const GteLongVector v = kLongVectors[0];
    g.put_bytes(kA, gte_matrix_bytes(m));
    g.put_bytes(kVec, gte_vector_bytes(v));
    const Triple out = gte::apply_long(m.m, v);
    u32 inside = 0;
    for (int i = 0; i < 40000 && inside < 2; ++i) {
        g.put_word(kVecOut, 0xEEEEEEEE);
        const u64 deliveries = g_irq_deliver_count;
        ASSERT_EQ(g.call(kGteRotateLong, {kA, kVec, kVecOut}), End::Returned);
        ASSERT_EQ(gte_long_vector_from(g.bytes(kVecOut, 12)), (GteLongVector{out[0], out[1], out[2]})) << "call " << i;
        if (g_irq_deliver_count != deliveries && g_exception_real_epc - kGteRotateLong < kGteRotateLongBytes)
            ++inside;
    }
    EXPECT_EQ(inside, 2u) << "blanks taken inside the routine";
}

// Each reader stores its five matrix registers and three vector registers as CFC2 reads
// them (the fifth through the GTE's read of that register).
TEST(GteMatrices, RegistersCopiedBack)
{
    GameMachine g;
    for (u32 i = 0; i < 24; ++i)
        g.set_gte_ctrl(i, 0x01020304u * (i + 1));
    g.set_gte_ctrl(4, 0x1234);
    g.set_gte_ctrl(12, 0x0FFF);
    g.set_gte_ctrl(20, 0x7000);
    const std::pair<u32, u32> readers[] = {{kGteStoreRotation, 0}, {kGteStoreLight, 8}, {kGteStoreLightColour, 16}};
    for (const auto& [routine, first] : readers) {
        g.m.fill(kOut, 32, 0xEE);
        ASSERT_EQ(g.call(routine, {kOut}), End::Returned);
        for (u32 k = 0; k < 8; ++k)
            EXPECT_EQ(g.word(kOut + 4 * k), g.gte_ctrl(first + k)) << first + k;
        EXPECT_EQ(g.word(kOut + 16) >> 16, 0u) << "the pad of a non-negative element";
    }
}

TEST(GteMatrices, SaturationAndTheTranslationsLow16Bits)
{
    GameMachine g;
    GteMatrix a = matrix(Rotation{{{16384, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, 0, 0});
    GteMatrix b = matrix(Rotation{{{16384, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}}, {70000, 0, 0});
    g.put_bytes(kA, gte_matrix_bytes(a));
    g.put_bytes(kB, gte_matrix_bytes(b));
    ASSERT_EQ(g.call(kGteCompose, {kA, kB, kOut}), End::Returned);
    const GteMatrix out = gte_matrix_from(g.bytes(kOut, 32));
    EXPECT_EQ(out.m[0][0], 32767);
    EXPECT_EQ(out.pad, -1) << "r[2][2] negative";
    EXPECT_EQ(out.t[0], 4 * 4464) << "70000 as its low 16 bits, not saturated";
}

// Twenty pushes from empty fill the stack; the twenty-first prints the overflow message and
// changes nothing; twenty pops give the sets back in reverse; the next prints the underflow
// message and changes nothing.
TEST(GteMatrixStack, PushedPastItsDepthAndPoppedPastEmpty)
{
    GameMachine g;
    g.m.stand_in(kPrintfStub, biostest::returning_v0(0));
    GteMatrixStack expected;
    std::vector<GteRegisterSet> sets;
    for (u32 k = 0; k <= kGteMatrixStackDepth; ++k) {
        GteRegisterSet set;
        for (u32 i = 0; i < 8; ++i)
            set[i] = 0x10000u * (k + 1) + 0x101u * i + (i == 4 ? 0 : 0x80000000u);
        set[4] = 100 * k;  // RT33, non-negative
        for (u32 i = 0; i < 8; ++i)
            g.set_gte_ctrl(i, set[i]);
        sets.push_back(set);
        const bool room = gte::push(expected, set);
        EXPECT_EQ(room, k < kGteMatrixStackDepth);
        ASSERT_EQ(g.call(kGteMatrixPush), End::Returned);
        EXPECT_EQ(gte_matrix_stack_from(static_cast<i32>(g.word(kGteMatrixStackOffset)),
                                        g.bytes(kGteMatrixStack, kGteMatrixStackLimit)),
                  expected)
            << "push " << k;
    }
    ASSERT_EQ(g.m.calls_to(kPrintfStub).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kPrintfStub)[0].a[0], kGteMatrixOverflowText);
    EXPECT_EQ(g.word(kGteMatrixStackSavedRa), kSentinel);
    EXPECT_EQ(g.m.calls_to(kGteMatrixPushBody).size(), kGteMatrixStackDepth) << "the guard branched to its body";

    for (u32 k = 0; k <= kGteMatrixStackDepth; ++k) {
        GteRegisterSet meanwhile;
        for (u32 i = 0; i < 8; ++i) {
            g.set_gte_ctrl(i, 0xDEAD0000u + i);  // changed meanwhile
            meanwhile[i] = g.gte_ctrl(i);
        }
        const std::optional<GteRegisterSet> popped = gte::pop(expected);
        ASSERT_EQ(g.call(kGteMatrixPop), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.word(kGteMatrixStackOffset)), expected.offset);
        for (u32 i = 0; i < 8; ++i)
            EXPECT_EQ(g.gte_ctrl(i), popped ? (*popped)[i] : meanwhile[i]) << "pop " << k << " register " << i;
        if (popped) {
            EXPECT_EQ(*popped, sets[kGteMatrixStackDepth - 1 - k]);
        }
    }
    ASSERT_EQ(g.m.calls_to(kPrintfStub).size(), 2u);
    EXPECT_EQ(g.m.calls_to(kPrintfStub)[1].a[0], kGteMatrixUnderflowText);
    EXPECT_EQ(g.word(kGteMatrixStackOffset), 0u);
}

// The matrix of each angle triple from the table the machine's image holds, against the
// oracle on the same table; pad and translation untouched, v0 = out.
void expect_matrices_from_angles(GameMachine& g, const std::vector<std::array<i16, 3>>& angles)
{
    std::vector<u32> table(kGteSinCosEntries);
    for (u32 i = 0; i < kGteSinCosEntries; ++i)
        table[i] = g.image().word_at(kGteSinCosTable + 4 * i);
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
        g.put_bytes(kA, le16(a[0]) + le16(a[1]) + le16(a[2]));
        g.put_bytes(kOut, gte_matrix_bytes(kPrefill));
        ASSERT_EQ(g.call(kGteRotationFromAngles, {kA, kOut}), End::Returned);
        GteMatrix expected = kPrefill;
        expected.m = gte::rotation_from_angles(a, table);
        EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)), expected);
        EXPECT_EQ(g.r[kV0], kOut);
    }
}

TEST(GteRotation, MatrixFromAnglesOverATableOfAngles)
{
    GameMachine g;
    expect_matrices_from_angles(g, {
                                       {0, 0, 0},
                                       {100, 200, 300},
                                       {-1024, 512, -3000},
                                       {3072, -2048, 4095},
                                       {4096, 0, 0},
                                       {-32768, 1234, -1},
                                       {32767, -32767, 2048},
                                       {-1, -4095, -2049},
                                   });
    // The zero angles give the identity.
    g.put_bytes(kA, std::string(6, '\0'));
    ASSERT_EQ(g.call(kGteRotationFromAngles, {kA, kOut}), End::Returned);
    EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)).m, gte::identity());
}

// A table whose words are no sines and cosines, so that word 4096 - k is not word k with its
// sine negated: a negative angle must take the word of its magnitude and negate its sine
// (an angle of -1024 and one of 3072 then give different matrices).
std::vector<u32> uneven_table()
{
    std::vector<u32> table(kGteSinCosEntries);
    u32 x = 12345;
    for (u32& w : table) {
        x = x * 1103515245u + 12345u;
        w = ((x >> 8) & 0x1FFF) - 0x1000 + ((((x >> 3) & 0x1FFF) + 0x800) << 16);
    }
    return table;
}

const std::vector<std::array<i16, 3>> kAngles{
    {-1024, 3072, 100},   {3072, -1024, -1},   {-1, -4095, -2049}, {-32768, -2048, 2048},
    {-4096, -4097, -8191}, {1234, -3000, -17}, {0, 0, -1024},      {-300, 300, -4000},
};

TEST(GteRotation, ANegativeAngleTakesItsMagnitudesWordWithTheSineNegated)
{
    const std::vector<u32> table = uneven_table();
    GameImage image = GameImage::standard();
    image.words(kGteSinCosTable, table);
    GameMachine g(image);
    expect_matrices_from_angles(g, kAngles);
    EXPECT_NE(gte::rotation_from_angles({-1024, 0, 0}, table), gte::rotation_from_angles({3072, 0, 0}, table));
}

// Interrupted at any of its block starts and resumed there, the rotation from angles stores
// what it stores without the interrupt (each angle negative and not).
TEST(GteRotation, MatrixFromAnglesResumedAtEachBlockStart)
{
    GameMachine g;
    const auto run = [&](size_t c) {
        const auto& a = kAngles[c];
        g.put_bytes(kA, le16(a[0]) + le16(a[1]) + le16(a[2]));
        g.put_bytes(kOut, gte_matrix_bytes(kPrefill));
        const End end = g.call(kGteRotationFromAngles, {kA, kOut});
        return std::to_string(static_cast<int>(end)) + g.bytes(kOut, 32) + le32(g.r[kV0]);
    };
    const std::vector<u32> starts{0x800D75CC, 0x800D75D8, 0x800D7600, 0x800D7620, 0x800D7630, 0x800D763C,
                                  0x800D7664, 0x800D7688, 0x800D76B0, 0x800D76C8, 0x800D76F0, 0x800D771C};
    EXPECT_EQ(check_resumes(g, starts, kAngles.size(), run), std::vector<u32>{});
}

TEST(GteRotation, RowAndColumnScalingInPlace)
{
    const std::vector<Triple> factors{
        {4096, 4096, 4096}, {8192, 4096, 4096}, {-4096, 12345, 0x10000}, {0x7FFFFFFF, -1, 3}};
    GameMachine g;
    for (size_t i = 0; i < matrices().size(); ++i)
        for (const Triple& s : factors) {
            SCOPED_TRACE(testing::Message() << "M " << i << ", s " << s[0] << " " << s[1] << " " << s[2]);
            const GteMatrix& m = matrices()[i];
            g.put_bytes(kB, le32(static_cast<u32>(s[0])) + le32(static_cast<u32>(s[1])) + le32(static_cast<u32>(s[2])));
            for (const bool rows : {true, false}) {
                g.put_bytes(kA, gte_matrix_bytes(m));
                ASSERT_EQ(g.call(rows ? kGteScaleRows : kGteScaleColumns, {kA, kB}), End::Returned);
                const gte::Wide wide = rows ? gte::scale_rows(m.m, s) : gte::scale_columns(m.m, s);
                GteMatrix expected = m;
                expected.m = gte::stored(wide);
                expected.pad = static_cast<i16>(static_cast<u32>(wide[2][2]) >> 16);
                EXPECT_EQ(gte_matrix_from(g.bytes(kA, 32)), expected) << (rows ? "rows" : "columns");
                EXPECT_EQ(g.r[kV0], kA);
            }
        }
}

} // namespace
