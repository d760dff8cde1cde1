// The card routines on the booted kernel with nothing stood in: the game's card start-up
// opens its events and starts the kernel's card driver and card file system, and every card
// call of the probe and of the file routines runs through the kernel's tables into them, the
// driver talking to the memory-card model over the serial port, its transfers ended by the
// serial and vertical-blank interrupts the kernel takes while the game's waits poll.
//   - The probe against a card put in, read again, pulled out, an unformatted one and a
//     port the kernel refuses: its code, the card calls it made with their unit, which of
//     the seven events are left marked after it (the test's own table of what the driver
//     and the file system deliver for each transfer), a new card's sector-63 write.
//   - The file routines on a card the BIOS's own format made: files written (created in
//     8192-byte blocks), read back and compared, the directory counted and listed; the card
//     image's directory frames and blocks against the test's own layout of the card format;
//     a file on the second card kept there, and a read from a card pulled out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/card_slots.h"
#include "tests/translated_game/game_machine.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/memory_card_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kDelivered = 0x4000, kEnabled = 0x2000;
constexpr u32 kFrame = kCardFrame, kFrames = kCardFrames, kBlock = 8192;
constexpr u32 kFormatStub = kernel_call_stub(kVectorB0, 0x41);
constexpr u32 kTexts = 0x80150000;

enum Ev : u32 { ReqDone, ReqError, ReqTimeout, ReqNew, DrvDone, DrvError, DrvTimeout };

// The seven events' control blocks, and which are left marked.
u32 evcb(const CardGame& c, u32 i)
{
    return c.g.word(virezazi::kEventTableWord) + virezazi::kEvcbBytes * (c.g.word(kCardEventHandles + 4 * i) & 0xFFFF);
}

std::vector<u32> marked(const CardGame& c)
{
    std::vector<u32> out;
    for (u32 i = 0; i < 7; ++i) {
        const u32 status = c.g.word(evcb(c, i) + virezazi::kEvcbStatus);
        EXPECT_TRUE(status == kEnabled || status == kDelivered) << "event " << i << " status " << std::hex << status;
        if (status == kDelivered)
            out.push_back(i);
    }
    return out;
}

// ---- The probe ----

enum class Card { Keep, Formatted, Unformatted, Pulled };

struct ProbeStep {
    const char* what;
    Card card;  // what happens to the port's slot before the probe
    u32 port;
    u32 code;
    std::vector<u32> marked;  // the events left marked after it, all seven in view
    std::string calls;        // the card calls made: I status, A acceptance, D directory load
};

// The driver ends every transfer with an event of its own class (0xF0000011: done 0x0004,
// error 0x8000, time-out 0x0100, new card 0x2000, for which the game has no event) and
// takes its class's events back at every vertical blank, before it times out a transfer
// the card has not answered; the file system ends a status request and a directory load
// with one of its class (0xF4000001). A wait takes the first marked event of its group and
// leaves the rest; a probe clears the request group before each request. So after a probe
// whose directory load read its frames (each ended by the driver's done, the load's end
// delivered with the last) the driver's done is left marked, and after one whose card did
// not answer only the driver's time-out is.
const ProbeStep kProbeSteps[] = {
    {"a formatted card put in: new, accepted, its directory loaded", Card::Formatted, 0, 0x80, {DrvDone}, "IAD"},
    {"the same card again: readable", Card::Keep, 0, 0x00, {DrvDone}, "ID"},
    {"port 2: the kernel refuses unit 0x20's status request", Card::Keep, 2, 0x04, {DrvDone}, "I"},
    {"an empty slot: the status and the directory load time out", Card::Pulled, 1, 0x02, {DrvTimeout}, "ID"},
    {"an unformatted card put in: new, accepted, its load finds no header", Card::Unformatted, 1, 0x83, {DrvDone}, "IAD"},
    {"the unformatted card again: an ordinary probe, the load's new card", Card::Keep, 1, 0x03, {DrvDone}, "ID"},
    {"the formatted card pulled out", Card::Pulled, 0, 0x02, {DrvTimeout}, "ID"},
};

TEST(CardProbeOnTheKernel, CardsPutInReadAgainPulledOutAndUnformatted)
{
    CardGame c;
    c.slots.pull(0);
    c.slots.pull(1);
    c.start();
    for (const ProbeStep& s : kProbeSteps) {
        SCOPED_TRACE(s.what);
        const int p = static_cast<int>(s.port);
        if (s.card == Card::Formatted)
            c.slots.insert(p, formatted_card());
        else if (s.card == Card::Unformatted)
            c.slots.insert(p, std::string(kFrames * kFrame, '\0'));
        else if (s.card == Card::Pulled)
            c.slots.pull(p);
        c.g.forget_calls();
        ASSERT_EQ(c.g.call(kCardProbe, {s.port}, {}, 600), End::Returned);
        EXPECT_EQ(c.g.r[kV0], s.code);
        EXPECT_EQ(marked(c), s.marked);
        std::string calls;
        for (const biostest::Dispatch& d : c.g.m.dispatches()) {
            const u32 at = d.pc | 0x80000000;
            if (at == kCardInfoStub || at == kCardSector63Clear || at == kCardDirectoryLoadStub) {
                calls += at == kCardInfoStub ? 'I' : at == kCardSector63Clear ? 'A' : 'D';
                EXPECT_EQ(d.a[0], s.port << 4) << "the unit";
            }
        }
        EXPECT_EQ(calls, s.calls);
        // A new card's acceptance writes sector 63 with no source of its own: the bytes at
        // address 0 (a card put in here had zeros there).
        if (s.card == Card::Formatted || s.card == Card::Unformatted) {
            EXPECT_TRUE(c.slots.image(p).substr(63 * kFrame, kFrame) == c.g.bytes(0x80000000, kFrame));
            EXPECT_NE(c.g.bytes(0x80000000, kFrame), std::string(kFrame, '\0'));
        }
    }
}

// ---- The file routines on a card of the BIOS's own format ----

// Two buffers of a two-block file each, below the card event handles (0x80155630).
constexpr u32 kReq = 0x80150040, kName = 0x80150060, kBuffer = 0x80150200, kBack = 0x80153000;
constexpr u32 kSummary = 0x80150080, kSlots = 0x80150100;

std::string pattern(u32 n, u32 seed)
{
    std::string s(n, '\0');
    for (u32 i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 13 + seed + i / 251) & 0xFF);
    return s;
}

struct CardFile {
    std::string name;
    std::string data;
};

// The directory frame of a file's block as the card format gives it: state (0x51 the
// first block, 0x52 a middle one, 0x53 the last), the file's size in its first block,
// the next block's directory index (0xFFFF after the last) and the name in the first.
struct DirFrame {
    u32 state, size;
    u16 next;
    std::string name;
};

void expect_dir_frame(const std::string& frame, const DirFrame& want, u32 k)
{
    SCOPED_TRACE(testing::Message() << "directory frame " << k);
    ASSERT_EQ(frame.size(), kFrame);
    EXPECT_EQ(frame.substr(0, 4), le32(want.state));
    EXPECT_EQ(frame.substr(4, 4), le32(want.size));
    EXPECT_EQ(frame.substr(8, 2), le32(want.next).substr(0, 2));
    if (!want.name.empty()) {
        EXPECT_EQ(frame.substr(10, want.name.size() + 1), want.name + std::string(1, '\0'));
    }
    EXPECT_EQ(with_check(frame), frame) << "its check byte";
}

struct Request {
    CardGame& c;
    void set(const std::string& name, u32 buffer, u32 count)
    {
        c.g.put_bytes(kName, name + std::string(1, '\0'));
        c.g.put_word(kReq + kCardReqName, kName);
        c.g.put_word(kReq + kCardReqBuffer, buffer);
        c.g.put_word(kReq + kCardReqCount, count);
    }
    u32 run(u32 routine, std::initializer_list<u32> args)
    {
        EXPECT_EQ(c.g.call(routine, args, {}, 600), End::Returned);
        return c.g.r[kV0];
    }
};

TEST(CardFilesOnTheKernel, FilesOnACardTheBiosFormatted)
{
    CardGame c;
    c.slots.insert(0, std::string(kFrames * kFrame, '\x5A'));
    c.slots.pull(1);
    c.start();
    // The game's screens probe a card before they use it, which accepts a new one.
    ASSERT_EQ(c.g.call(kCardProbe, {0}, {}, 600), End::Returned);
    ASSERT_EQ(c.g.r[kV0], 0x83u) << "a new card without a header";
    Request q{c};
    c.g.put_half(kSummary + kCardSumFound, 7);
    c.g.put_bytes(kName, std::string("BESLUS-0042A") + std::string(1, '\0'));
    EXPECT_EQ(q.run(kCardDirList, {0, kName, kSummary}), 0u) << "nothing to list before the format";
    EXPECT_EQ(c.g.half(kSummary + kCardSumFound), 0u);
    EXPECT_EQ(c.g.half(kSummary + kCardSumFiles), 0u);
    EXPECT_EQ(q.run(kCardNameList, {0, kSlots}), 0u);
    c.g.put_bytes(kTexts, std::string("bu00:\0", 6));
    ASSERT_EQ(c.g.call(kFormatStub, {kTexts}, {}, 600), End::Returned);
    ASSERT_EQ(c.g.r[kV0], 1u) << "formatted";
    {
        const std::string card = c.slots.image(0), want = formatted_card();
        ASSERT_EQ(card.size(), kFrames * kFrame);
        for (u32 f = 0; f < 36; ++f)
            EXPECT_TRUE(card.substr(f * kFrame, kFrame) == want.substr(f * kFrame, kFrame)) << "frame " << f;
    }

    const CardFile a{"BESLUS-0042A", pattern(3 * kFrame, 1)};
    const CardFile b{"BESLUS-0042BCD", pattern(kBlock + 2 * kFrame, 2)};  // 14 characters, two blocks
    c.g.put_bytes(kBuffer, a.data);
    q.set(a.name, kBuffer, static_cast<u32>(a.data.size()));
    EXPECT_EQ(q.run(kCardFileWrite, {0, kReq, 0}), a.data.size()) << "a created and written";
    c.g.put_bytes(kBuffer, b.data);
    q.set(b.name, kBuffer, static_cast<u32>(b.data.size()));
    EXPECT_EQ(q.run(kCardFileWrite, {0, kReq, 0}), b.data.size()) << "b created and written";
    EXPECT_EQ(q.run(kCardFileWrite, {0, kReq, 0}), 0u) << "b cannot be created again";

    for (const CardFile* f : {&a, &b}) {
        SCOPED_TRACE(f->name);
        const u32 n = static_cast<u32>(f->data.size());
        c.g.m.fill(kBack, n, 0xEE);
        q.set(f->name, kBack, n);
        EXPECT_EQ(q.run(kCardFileRead, {0, kReq}), n);
        EXPECT_TRUE(c.g.bytes(kBack, n) == f->data) << "read back";
    }
    // The comparison reads one byte at a time, and the card file system moves whole
    // 128-byte sectors (a read of fewer moves nothing and answers 0): the byte the routine
    // compares is whatever its local held before. With the stack below the caller's frame
    // filled with 0xC3, a file equal to the buffer differs at once, and a buffer of 0xC3
    // is "equal" to a file that holds none.
    struct CompareCase {
        const char* what;
        std::string buffer;
        u32 result;
        size_t reads;
    };
    const CompareCase compares[] = {
        {"the file's own bytes differ at the first", a.data.substr(0, 4), 2, 1},
        {"the stale byte four times is equal", std::string(4, '\xC3'), 0, 4},
    };
    for (const CompareCase& k : compares) {
        SCOPED_TRACE(k.what);
        c.g.m.fill(kStack - 64, 64, 0xC3);
        c.g.put_bytes(kBack, k.buffer);
        q.set(a.name, kBack, static_cast<u32>(k.buffer.size()));
        c.g.forget_calls();
        EXPECT_EQ(q.run(kCardFileCompare, {0, kReq}), k.result);
        const std::vector<biostest::Dispatch> reads = c.g.m.calls_to(kFileReadStub);
        EXPECT_EQ(reads.size(), k.reads);
        for (const biostest::Dispatch& d : reads)
            EXPECT_EQ(d.a[2], 1u) << "one byte a read";
    }
    // b written again as an existing file: its first frame replaced.
    const std::string b_front = pattern(kFrame, 9);
    c.g.put_bytes(kBuffer, b_front);
    q.set(b.name, kBuffer, kFrame);
    EXPECT_EQ(q.run(kCardFileWrite, {0, kReq, 1}), kFrame);

    // The directory: the files counted, their sizes (whole blocks) added, one named.
    c.g.put_bytes(kName, a.name + std::string(1, '\0'));
    EXPECT_EQ(q.run(kCardDirList, {0, kName, kSummary}), 1u);
    EXPECT_EQ(c.g.half(kSummary + kCardSumFound), 1u);
    EXPECT_EQ(c.g.half(kSummary + kCardSumFiles), 2u);
    EXPECT_EQ(c.g.word(kSummary + kCardSumSizes), 3 * kBlock);
    c.g.put_bytes(kName, std::string("BESLUS-0042X") + std::string(1, '\0'));
    EXPECT_EQ(q.run(kCardDirList, {0, kName, kSummary}), 1u);
    EXPECT_EQ(c.g.half(kSummary + kCardSumFound), 0u) << "no such file";
    c.g.m.fill(kSlots, 3 * kCardNameSlot, 0xEE);
    EXPECT_EQ(q.run(kCardNameList, {0, kSlots}), 1u);
    EXPECT_EQ(c.g.text(kSlots), a.name);
    EXPECT_EQ(c.g.text(kSlots + kCardNameSlot), b.name);
    EXPECT_EQ(c.g.bytes(kSlots + 2 * kCardNameSlot, 1), "\xEE") << "two names only";

    // The card: a in block 1, b in blocks 2 and 3 (its first frame rewritten), every other
    // data frame as the card came (frame 63 is the new card's acceptance write).
    const std::string card = c.slots.image(0), formatted = formatted_card();
    ASSERT_EQ(card.size(), kFrames * kFrame);
    auto frame = [&](u32 f) { return card.substr(f * kFrame, kFrame); };
    expect_dir_frame(frame(1), {0x51, kBlock, 0xFFFF, a.name}, 1);
    expect_dir_frame(frame(2), {0x51, 2 * kBlock, 2, b.name}, 2);
    expect_dir_frame(frame(3), {0x53, 0, 0xFFFF, ""}, 3);
    for (u32 k = 4; k <= 15; ++k)
        EXPECT_TRUE(frame(k) == formatted.substr(k * kFrame, kFrame)) << "free directory frame " << k;
    std::string b_now = b.data;
    b_now.replace(0, kFrame, b_front);
    for (u32 f = 16; f < kFrames; ++f) {
        std::string expected = f < 36 ? formatted.substr(f * kFrame, kFrame) : std::string(kFrame, '\x5A');
        if (f >= 64 && f < 64 + a.data.size() / kFrame)
            expected = a.data.substr((f - 64) * kFrame, kFrame);
        if (f >= 128 && f < 128 + b_now.size() / kFrame)
            expected = b_now.substr((f - 128) * kFrame, kFrame);
        if (f != 63) {
            EXPECT_TRUE(frame(f) == expected) << "frame " << f;
        }
    }

    // The empty second slot: nothing to list.
    EXPECT_EQ(q.run(kCardDirList, {1, 0, kSummary}), 0u);
    EXPECT_EQ(c.g.half(kSummary + kCardSumFiles), 0u);
    EXPECT_EQ(c.g.word(kSummary + kCardSumSizes), 0u);
    EXPECT_EQ(q.run(kCardNameList, {1, kSlots}), 0u);
    // A formatted card put into it: the port digit takes a file there and only there.
    c.slots.insert(1, formatted_card());
    ASSERT_EQ(c.g.call(kCardProbe, {1}, {}, 600), End::Returned);
    ASSERT_EQ(c.g.r[kV0], 0x80u) << "a new card, read";
    c.g.put_bytes(kBuffer, a.data);
    q.set(a.name, kBuffer, static_cast<u32>(a.data.size()));
    EXPECT_EQ(q.run(kCardFileWrite, {1, kReq, 0}), a.data.size());
    EXPECT_EQ(q.run(kCardDirList, {1, 0, kSummary}), 1u);
    EXPECT_EQ(c.g.half(kSummary + kCardSumFiles), 1u);
    EXPECT_EQ(q.run(kCardDirList, {0, 0, kSummary}), 1u);
    EXPECT_EQ(c.g.half(kSummary + kCardSumFiles), 2u) << "the first card's files only";
    {
        const std::string second = c.slots.image(1);
        ASSERT_EQ(second.size(), kFrames * kFrame);
        expect_dir_frame(second.substr(kFrame, kFrame), {0x51, kBlock, 0xFFFF, a.name}, 1);
        EXPECT_TRUE(second.substr(64 * kFrame, a.data.size()) == a.data);
    }
    // The first card pulled out: every open's header read times out, so the read gives up
    // after its 30 attempts with nothing open.
    c.slots.pull(0);
    q.set(a.name, kBack, static_cast<u32>(a.data.size()));
    c.g.forget_calls();
    ASSERT_EQ(c.g.call(kCardFileRead, {0, kReq}, {}, 6000), End::Returned);
    EXPECT_EQ(c.g.r[kV0], 0u);
    EXPECT_EQ(c.g.m.calls_to(kFileOpenStub).size(), kCardAttempts);
    EXPECT_EQ(c.g.m.calls_to(kFileReadStub).size(), 0u);
    EXPECT_EQ(c.g.m.calls_to(kFileCloseStub).size(), 0u);
}

} // namespace
