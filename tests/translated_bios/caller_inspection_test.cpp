// The caller inspection: the masked code hash against known values,
// the patch tables of the synthetic image (synthetic_image_patches.*) with handlers that
// recognise, decline and rewrite, the unknown caller that passes or stops the machine, the
// handlers' own stores, and a caller of interpreted code that asks the B0 table service
// for its table and runs on through the rewritten code.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/code_pages.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/synthetic_image_patches.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA1 = 5;
constexpr u32 kWindow = 0x80170000;
// The window is 64 bytes long, so the masks 0x100 above it do not overlap it.
constexpr u32 kMasks = 0x80170100;
constexpr u32 kSrIec = 1;

struct Print {
    u32 format, a1, a2, a3, fifth;
};

// Runs the real inspection, hash, handlers and cache flush, and replaces only their outer calls:
// prints are recorded and the flag setters return at once. The machine's call log builds up over a
// whole test, while the print list restarts with each inspection.
class CallerInspection : public ::testing::Test {
protected:
    CallerInspection()
    {
        m.install_kernel_calls();
        m.set_kernel_call(kA0Vector, kCacheFlushCall, kCacheFlush);
        Double print;
        // The MIPS calling convention reserves 16 bytes of stack for the four register arguments,
        // so the fifth one lies at sp + 16.
        print.action = [this](CPUState* ctx) {
            const u32* g = ctx->gpr;
            prints.push_back({g[4], g[5], g[6], g[7], m.word(g[29] + 16)});
        };
        // A value easy to recognise, so a test can tell when the print's result is what reaches
        // the inspection's caller.
        print.sets_v0 = true;
        print.v0 = 0x600D;
        m.stand_in(kPrintForwarder, print);
        for (u32 setter : {kSetFlagAEF4, kSetFlagAEF0, kSetFlagAEEC})
            m.stand_in(setter, returning());
        // The declining handler: jr ra; addu v0, zero, zero.
        m.put_word(kDecliningHandler, 0x03E00008);
        m.put_word(kDecliningHandler + 4, 0x00001021);
        dirty_ram_mark_executable_range(kDecliningHandler & 0x1FFFFF, 8);
    }

    void put_window(const CodeWindow& w, u32 at = kWindow)
    {
        for (u32 i = 0; i < 16; ++i)
            m.put_word(at + 4 * i, w[i]);
    }
    CodeWindow window(u32 at = kWindow) const
    {
        CodeWindow w{};
        for (u32 i = 0; i < 16; ++i)
            w[i] = m.word(at + 4 * i);
        return w;
    }
    // Clears the recorded prints first, so the checks that follow see those of this call alone.
    // Pass a small frame count where the call is expected never to return.
    End inspect(u32 selector, u32 frames = kDefaultFrames)
    {
        prints.clear();
        return m.call(kCallerInspection, {kWindow, selector}, frames);
    }

    BiosMachine m;
    std::vector<Print> prints;
};

TEST_F(CallerInspection, MaskedHash)
{
    struct Case {
        const char* what;
        std::vector<u32> words;
        std::vector<u8> masks;
        u32 hash;
    };
    // Each word has a two-bit mask: 0 keeps it whole, 1 keeps the upper half, 2 keeps the six
    // opcode bits and 3 drops it. Dropped bits count as zero, which is why an ignored word hashes
    // like the word 0. For example, 0x0BFFFFFF under mask 2 becomes 0x08000000.
    const Case cases[] = {
        {"no words", {}, {}, 0x5810D659},
        {"one whole word", {0x12345678}, {0x00}, 0x801125DB},
        {"one ignored word", {0x12345678}, {0x03}, 0x4CC2D51F},
        {"the word 0, whole", {0}, {0x00}, 0x4CC2D51F},
        {"an upper half", {0x12340000}, {0x00}, 0},
        {"the same upper half, masked", {0x1234FFFF}, {0x01}, 0},
        {"an opcode", {0x08000000}, {0x00}, 0},
        {"the same opcode, masked", {0x0BFFFFFF}, {0x02}, 0},
    };
    // The last four cases form two pairs that are compared with each other, so their hash column
    // is not used. The unmasked case of a pair has to come first, because its result is kept here
    // for the masked one.
    u32 upper = 0, opcode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.words.size(); ++i)
            m.put_word(kWindow + 4 * static_cast<u32>(i), c.words[i]);
        for (size_t i = 0; i < c.masks.size(); ++i)
            m.put_bytes(kMasks + static_cast<u32>(i), std::string(1, static_cast<char>(c.masks[i])));
        ASSERT_EQ(m.call(kCodeHash, {kWindow, kMasks, static_cast<u32>(c.words.size())}), End::Returned);
        if (std::string(c.what) == "an upper half")
            upper = m.r[kV0];
        else if (std::string(c.what) == "the same upper half, masked")
            EXPECT_EQ(m.r[kV0], upper);
        else if (std::string(c.what) == "an opcode")
            opcode = m.r[kV0];
        else if (std::string(c.what) == "the same opcode, masked")
            EXPECT_EQ(m.r[kV0], opcode);
        else
            EXPECT_EQ(m.r[kV0], c.hash);
    }

    // Sixteen words take four mask bytes, the lowest two bits first.
    put_window(kSkipStoreCaller);
    // A fifth byte follows the four that sixteen words need; the final a1 shows that the hash
    // stops in front of it.
    m.put_bytes(kMasks, std::string(reinterpret_cast<const char*>(kBMasks), 4) + "\x11");
    ASSERT_EQ(m.call(kCodeHash, {kWindow, kMasks, 16}), End::Returned);
    EXPECT_EQ(m.r[kV0], patch_hash(kSkipStoreCaller, kBMasks));
    EXPECT_EQ(m.r[kA1], kMasks + 4) << "four mask bytes read";
}

TEST_F(CallerInspection, NothingToInspectWhenWordsZeroOneAndThreeAreZero)
{
    // Words 2 and 4 are nonzero to show that they do not matter. A rewritten window has this shape
    // too, with zeros in words 0, 1 and 3 around a branch in word 2, so a caller that was already
    // patched is left alone.
    put_window({0, 0, 0x12345678, 0, 0x11111111});
    ASSERT_EQ(inspect(0), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_TRUE(m.calls_to(kCodeHash).empty());
    EXPECT_TRUE(prints.empty());
    EXPECT_EQ(window()[2], 0x12345678u);
}

TEST_F(CallerInspection, ARecognisedSequenceStaysAsItIs)
{
    put_window(kKnownCaller);
    ASSERT_EQ(inspect(0), End::Returned);
    // Result 2 means recognised with nothing to change, so the inspection neither edits the window
    // nor flushes the cache.
    EXPECT_EQ(m.r[kV0], 2u);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, kMatchFormat);
    EXPECT_EQ(prints[0].a1, static_cast<u32>('B'));
    EXPECT_EQ(prints[0].a2, patch_hash(kKnownCaller, kBMasks));
    EXPECT_EQ(prints[0].a3, kPatchName + 4) << "entry 1's name";
    EXPECT_EQ(prints[0].fifth, kWindow);
    EXPECT_EQ(window(), kKnownCaller);
    EXPECT_TRUE(m.calls_to(kCacheFlush).empty()) << "no flush";
    EXPECT_EQ(m.r[29], kStack);
}

TEST_F(CallerInspection, AHandledSequenceIsRewrittenAndTheCacheFlushed)
{
    put_window(kSkipStoreCaller);
    // Cleared first, so the 1 found afterwards must be the handler's own store.
    m.put_word(kCardSkipDataStore, 0);
    ASSERT_EQ(inspect(0), End::Returned);
    const CodeWindow w = window();
    // Words 0 and 1 are cleared by the inspection itself once the handler answers 1; the handler
    // stores only to words 2, 3 and 5 of the window.
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], 0u);
    EXPECT_EQ(w[2], 0x10000000u) << "a branch over the sequence";
    EXPECT_EQ(w[3], 0u);
    EXPECT_EQ(w[4], kSkipStoreCaller[4]);
    EXPECT_EQ(w[5], 0u);
    EXPECT_EQ(m.word(kCardSkipDataStore), 1u);
    ASSERT_EQ(m.calls_to(kCacheFlush).size(), 1u) << "through A0:44h";
    EXPECT_EQ(m.calls_to(kCacheFlush)[0].ra, kSentinel) << "a tail jump";
    EXPECT_EQ(m.r[29], kStack);
}

// Only the bits the masks keep count: words 4-7 by their upper halves, 8-11 by their
// opcodes, 12-15 not at all.
TEST_F(CallerInspection, MaskedBitsDoNotCount)
{
    // Each change stays inside the ignored bits: the lower half of word 5, the 26 bits below the
    // opcode of word 9, and all of word 14.
    CodeWindow w = kSkipStoreCaller;
    w[5] ^= 0xFFFF;
    w[9] ^= 0x03FFFFFF;
    w[14] = 0xFFFFFFFF;
    put_window(w);
    ASSERT_EQ(inspect(0), End::Returned);
    EXPECT_EQ(m.calls_to(0xBFC08078).size(), 1u) << "still the same sequence";

    w = kSkipStoreCaller;
    // One bit in a word that is compared whole is enough to make the caller unknown. The pass flag
    // is then needed, or the inspection would stop the machine.
    w[1] ^= 1;
    put_window(w);
    m.put_word(kLetUnknownPass, 1);
    ASSERT_EQ(inspect(0), End::Returned);
    // The log still holds the call from the first inspection, so a count of 1 means the second did
    // not reach the handler.
    EXPECT_EQ(m.calls_to(0xBFC08078).size(), 1u) << "a whole word differs";
    EXPECT_EQ(window(), w);
}

// A handler that answers 0 is asked again on the same entry with one entry fewer left;
// then the unknown caller passes with the kernel word 0x4C70 set.
TEST_F(CallerInspection, ADecliningHandlerThenAnUnknownCallerThatPasses)
{
    put_window(kDeclinedCaller);
    m.put_word(kLetUnknownPass, 1);
    ASSERT_EQ(inspect(0), End::Returned);
    EXPECT_EQ(m.calls_to(kDecliningHandler).size(), 8u) << "entries 2-9 left, each a try of entry 2";
    const u32 hash = patch_hash(kDeclinedCaller, kBMasks);
    // Eight match prints, one for each try, then the no-match print and the continue print.
    ASSERT_EQ(prints.size(), 10u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(prints[i].format, kMatchFormat);
    EXPECT_EQ(prints[8].format, kNoMatchFormat);
    EXPECT_EQ(prints[8].a1, static_cast<u32>('B'));
    EXPECT_EQ(prints[8].a2, hash);
    EXPECT_EQ(prints[8].a3, kWindow);
    EXPECT_EQ(prints[9].format, kContinueFormat);
    EXPECT_EQ(prints[9].a2, hash);
    EXPECT_EQ(m.calls_to(kPrintForwarder).back().ra, kSentinel) << "the continue print returns to the caller";
    // The continue print is a tail jump, so its v0 is what the inspection's caller receives.
    EXPECT_EQ(m.r[kV0], 0x600Du);
    EXPECT_EQ(window(), kDeclinedCaller);
    EXPECT_EQ(m.r[29], kStack);
}

TEST_F(CallerInspection, AnUnknownCallerStopsTheMachine)
{
    struct Case {
        u32 selector;
        char letter;
    };
    // Selector 0 names the B table and 1 the C table; 2 stands for a value that is neither, which
    // is reported as x.
    for (const Case& c : {Case{0, 'B'}, Case{1, 'C'}, Case{2, 'x'}}) {
        SCOPED_TRACE(c.letter);
        put_window({0x11111111, 0x22222222, 0x33333333, 0x44444444});
        m.put_word(kLetUnknownPass, 0);
        // Interrupts are switched on first, so finding them off afterwards proves that the
        // inspection did it.
        m.ctx->cop0[12] |= kSrIec;
        // The earlier passes also end with a write to the halt port, so the list must have grown
        // before its last entry is checked.
        const size_t writes = m.device_writes().size();
        EXPECT_EQ(inspect(c.selector, 2), End::OutOfTime) << "it never returns";
        ASSERT_EQ(prints.size(), 2u);
        EXPECT_EQ(prints[0].format, kNoMatchFormat);
        EXPECT_EQ(prints[0].a1, static_cast<u32>(c.letter));
        EXPECT_EQ(prints[1].format, kStopFormat);
        EXPECT_EQ(prints[1].a1, static_cast<u32>(c.letter));
        EXPECT_EQ(m.ctx->cop0[12] & kSrIec, 0u) << "interrupts off";
        ASSERT_GT(m.device_writes().size(), writes);
        EXPECT_EQ(m.device_writes().back(), (DeviceWrite{kHaltPort, 0, 1}));
    }
}

TEST_F(CallerInspection, TheCTableAndItsSetterHandler)
{
    put_window(kTwoSettersCaller);
    ASSERT_EQ(inspect(1), End::Returned);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].a1, static_cast<u32>('C'));
    EXPECT_EQ(prints[0].a3, kPatchName + 0x100) << "C entry 0's name";
    ASSERT_EQ(m.calls_to(kSetFlagAEF0).size(), 1u);
    EXPECT_EQ(m.word(0x80190140), kSetFlagAEE8) << "at hi(3) + lo(4)";
    // The low half 0x8004 counts as -0x7FFC, so 0x80190000 gives 0x80188004. Without sign
    // extension the store would go to 0x80198004.
    EXPECT_EQ(m.word(0x80188004), kClearFlagAEE8) << "at hi(6) + lo(7), lo sign-extended";
    const CodeWindow w = window();
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], 0u);
    // A branch that is always taken, with its offset counted in words from word 3: 0xB leads to
    // word 14. In the same way, the 9 in the retry case below leads to word 12.
    EXPECT_EQ(w[2], 0x1000000Bu);
    EXPECT_EQ(w[3], 0u);
    EXPECT_EQ(m.calls_to(kCacheFlush).size(), 1u);

    put_window(kRetryCaller);
    ASSERT_EQ(inspect(1), End::Returned);
    EXPECT_EQ(m.word(kCardRetryCount), 200u);
    EXPECT_EQ(window()[2], 0x10000009u);
}

// Each handler on its own: its result and its stores, in a window whose words i hold
// lui-style upper halves 0x8019 and words j immediates 0x100 + 0x10 j (so hi(i) + lo(j)
// is 0x80190100 + 0x10 j).
TEST_F(CallerInspection, EveryHandlersStores)
{
    struct Store {
        u32 address;  // below 16: a window word
        u32 value;
    };
    struct Case {
        u32 handler;
        u32 setter;  // 0: none
        u32 result;
        std::vector<u32> his, los;
        std::vector<Store> stores;
    };
    auto at = [](u32 j) { return 0x80190100 + 0x10 * j; };
    // The handlers that answer 2 store nothing; those that answer 1 list their stores in the order
    // they are made, because the order is compared as well.
    const std::vector<Case> cases = {
        {0xBFC08060, 0, 2, {}, {}, {}},
        {0xBFC08068, 0, 2, {}, {}, {}},
        {0xBFC08070, 0, 2, {}, {}, {}},
        {0xBFC0809C, 0, 2, {}, {}, {}},
        {0xBFC080A4, 0, 2, {}, {}, {}},
        {0xBFC080F4, 0, 2, {}, {}, {}},
        {0xBFC080FC, 0, 2, {}, {}, {}},
        {0xBFC08104, 0, 2, {}, {}, {}},
        {0xBFC08078, 0, 1, {}, {}, {{2, 0x10000000}, {kCardSkipDataStore, 1}, {3, 0}, {5, 0}}},
        {0xBFC080AC, 0, 1, {}, {}, {{2, 0x10000009}, {kCardRetryCount, 200}, {3, 0}}},
        {0xBFC080D0, 0, 1, {}, {}, {{2, 0x10000009}, {kCardRetryCount, 40}, {3, 0}}},
        {0xBFC0810C, kSetFlagAEF0, 1, {3, 6}, {4, 7},
         {{at(4), kSetFlagAEE8}, {at(7), kClearFlagAEE8}, {2, 0x1000000B}, {3, 0}}},
        {0xBFC0817C, kSetFlagAEF0, 1, {1, 4}, {3, 7},
         {{at(3), kSetFlagAEE8}, {at(7), kClearFlagAEE8}, {2, 0x1000000A}, {3, 0}}},
        {0xBFC081EC, kSetFlagAEF0, 1, {}, {}, {{2, 0x10000002}, {3, 0}}},
        {0xBFC08220, kSetFlagAEF4, 1, {}, {}, {{2, 0x10000007}, {3, 0}}},
        {0xBFC08254, kSetFlagAEF4, 1, {}, {}, {{2, 0x10000005}, {3, 0}}},
        {0xBFC08288, kSetFlagAEEC, 1, {7}, {8}, {{at(8), kCardDriverHook}, {2, 0x1000000F}, {3, 0}}},
        {0xBFC082DC, kSetFlagAEEC, 1, {3}, {7}, {{at(7), kCardDriverHook}, {2, 0x1000000C}, {3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "handler 0x" << c.handler);
        // The filler words all differ, so a handler that touches or reads the wrong word shows up.
        // The words named in his become lui t0, 0x8019 and those in los become addiu t0, t0 with
        // their own offset: word 4 carries 0x140 and yields 0x80190140.
        CodeWindow w;
        for (u32 i = 0; i < 16; ++i)
            w[i] = 0xA5000000 | i;
        for (u32 i : c.his)
            w[i] = 0x3C088019;
        for (u32 j : c.los)
            w[j] = 0x25080000 | (0x100 + 0x10 * j);
        put_window(w);
        // Clears the possible targets, so a value left by an earlier handler cannot satisfy this
        // one's check.
        for (u32 j = 0; j < 16; ++j)
            m.put_word(at(j), 0);
        m.put_word(kCardSkipDataStore, 0);
        m.put_word(kCardRetryCount, 0);
        std::vector<u32> order;
        // Leaves out two stack slots, the word at 20 in a 24-byte frame and the word at the
        // caller's sp, so only the handler's real effects are recorded. Masking the segment bits
        // makes addresses comparable whichever segment a store used.
        m.on_store = [&](u32 address, u32, u32) {
            if ((address & 0x1FFFFFFF) != (kStack & 0x1FFFFFFF) - 24 + 20 &&
                (address & 0x1FFFFFFF) != (kStack & 0x1FFFFFFF))
                order.push_back(address & 0x1FFFFFFF);
        };
        const size_t setter_calls = c.setter ? m.calls_to(c.setter).size() : 0;
        ASSERT_EQ(m.call(c.handler, {kWindow}), End::Returned);
        // The hook refers to the order list of this pass, so it must be gone before that list goes
        // out of scope.
        m.on_store = nullptr;
        EXPECT_EQ(m.r[kV0], c.result);
        if (c.setter) {
            EXPECT_EQ(m.calls_to(c.setter).size(), setter_calls + 1) << "the setter first";
        }
        std::vector<u32> expected_order;
        // Starts as a copy of the window, so any word without a listed store must come back
        // unchanged.
        CodeWindow expected = w;
        for (const Store& s : c.stores) {
            // Values below 16 are indexes into the window; each becomes the address of that word
            // for the order check.
            if (s.address < 16) {
                expected[s.address] = s.value;
                expected_order.push_back((kWindow + 4 * s.address) & 0x1FFFFFFF);
            } else {
                EXPECT_EQ(m.word(s.address), s.value) << std::hex << "0x" << s.address;
                expected_order.push_back(s.address & 0x1FFFFFFF);
            }
        }
        EXPECT_EQ(window(), expected);
        EXPECT_EQ(order, expected_order) << "stores in the order listed";
        EXPECT_EQ(m.r[29], kStack);
    }
}

// A caller of interpreted code asks the B0 table service for its table; its code behind
// the call is a known patching sequence, which the handler branches over before the caller
// goes on; the caller stores the table address it got and returns.
TEST_F(CallerInspection, AGuestCallerOfTheB0TableServiceRunsOnThroughThePatch)
{
    constexpr u32 kCaller = 0x80180000;
    const u32 prologue[] = {
        0x27BDFFF8,  // addiu sp, sp, -8
        0xAFBF0004,  // sw ra, 4(sp)
        0x3C08BFC0,  // lui t0, 0xBFC0
        0x35085BB0,  // ori t0, t0, 0x5BB0
        0x0100F809,  // jalr t0
        0x00000000,  // nop
    };
    for (u32 i = 0; i < 6; ++i)
        m.put_word(kCaller + 4 * i, prologue[i]);
    // The jalr is word 4 and its delay slot word 5, so the call returns to byte 24. That return
    // address is what the service hands to the inspection, so the sequence to recognise must start
    // exactly there.
    const u32 window_at = kCaller + 24;
    put_window(kSkipStoreCaller, window_at);
    m.put_word(0x80180100, 0);
    m.put_word(kCardSkipDataStore, 0);
    // Covers the six words of the prologue and the sixteen of the window, since the caller runs on
    // into the window after the call.
    dirty_ram_mark_executable_range(kCaller & 0x1FFFFF, 24 + 64);

    ASSERT_EQ(m.call(kCaller), End::Returned);
    EXPECT_EQ(m.word(0x80180100), kB0Table) << "the caller got its table";
    ASSERT_EQ(m.calls_to(kCallerInspection).size(), 1u);
    EXPECT_EQ(m.calls_to(kCallerInspection)[0].a[0], window_at);
    const CodeWindow w = window(window_at);
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[2], 0x10000000u);
    EXPECT_EQ(m.word(kCardSkipDataStore), 1u);
}

} // namespace
