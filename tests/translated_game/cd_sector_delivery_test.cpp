// The CD request layer's sector callbacks with the CD library and the part handlers stood in:
// the words and the drop of one sector's move by what is left of the part, the streamed
// callback over the header sector, a part's sectors, the walk to the next part, the end, a
// bad event's flags and a kind with no handler; the direct callback's restart and end; the
// command-completion flag; the end of a read with the state set only after both callbacks are
// gone.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "translated_game/cd_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kRecord = kCdRequestBlock;
constexpr u32 kDest = 0x80140000;

// What a part takes of a sector, as the handlers' sector move does.
void takes_a_sector(GameMachine& g, u32 callee)
{
    g.record_calls(callee, 0, 0, [&g](CPUState*) {
        const u32 r = g.word(kRecord + kCdrRemaining);
        g.put_word(kRecord + kCdrRemaining, r - std::min<u32>(r, 2048));
    });
}

TEST(CdSectorTake, MovesTheWantedWordsAndDropsTheRest)
{
    struct Case {
        u32 remaining;
        std::vector<std::pair<u32, u32>> transfers; // destination, words
        u32 remaining_after, dest_after;
    } cases[] = {
        {0, {{kCdDiscardArea, 512}}, 0, kDest}, // an empty part: no transfer of no words
        {1, {{kDest, 1}, {kCdDiscardArea, 511}}, 0, kDest + 4},
        {5, {{kDest, 2}, {kCdDiscardArea, 510}}, 0, kDest + 8},
        {2048, {{kDest, 512}}, 0, kDest + 2048},
        {2049, {{kDest, 512}}, 1, kDest + 2048},
        {4096, {{kDest, 512}}, 2048, kDest + 2048},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        g.forget_calls();
        g.record_calls(kCdTransfer, 0, 1);
        g.put_word(kRecord + kCdrRemaining, c.remaining);
        g.put_word(kRecord + kCdrDest, kDest);
        g.put_word(kCdSectorMark, 0);
        ASSERT_EQ(g.call(kCdSectorTake, {kRecord}), End::Returned);
        std::vector<std::pair<u32, u32>> made;
        for (const auto& t : g.calls_of(kCdTransfer))
            made.push_back({t.a[0], t.a[1]});
        EXPECT_EQ(made, c.transfers);
        EXPECT_EQ(g.word(kRecord + kCdrRemaining), c.remaining_after);
        EXPECT_EQ(g.word(kRecord + kCdrDest), c.dest_after);
        EXPECT_EQ(g.word(kCdSectorMark), kCdSectorMarkValue);
    }
}

class Streamed {
public:
    Streamed() : g(cd_request_image())
    {
        g.put_word(kCdReadState, kCdReadRunning);
        g.m.fill(kRecord, kCdRequestBlockBytes, 0);
        g.record_calls(kCdReadFinish);
    }
    // One event: the poll's answer, the sector read out (the header's words where the
    // header goes).
    void event(u32 code, u32 poll = 1, const std::vector<u32>& header = {})
    {
        g.forget_calls();
        g.record_calls(kCdReadyWaitEntry, 0, poll);
        g.record_calls(kCdTransfer, 0, 1, [this, header](CPUState* c) {
            if (c->gpr[4] == kCdHeaderCopy)
                for (u32 i = 0; i < header.size(); ++i)
                    g.put_word(kCdHeaderCopy + 4 * i, header[i]);
        });
        for (u32 h : {kCdPartCopy, kCdPartImage, kCdPartBank, kCdSlotCopy})
            takes_a_sector(g, h);
        takes_a_sector(g, kCdSectorTake);
        ASSERT_EQ(g.call(kCdStreamSectorCb, {code, 0x800F0D48}), End::Returned);
    }
    u32 field(u32 f) const { return g.word(kRecord + f); }
    GameMachine g;
};

TEST(CdStreamSectorCb, TheHeaderSectorStartsTheFirstPart)
{
    Streamed s;
    s.g.put_word(kCdBytesLoaded, 0);
    s.event(1, 1, {2, 0x77, 0x0105, 3000, 0x0002, 0});
    ASSERT_EQ(s.g.calls_of(kCdTransfer).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kCdTransfer)[0].a[1], 512u) << "the whole sector";
    EXPECT_EQ(s.field(kCdrPartCount), 2u);
    EXPECT_EQ(s.g.word(kCdStreamTag), 0x77u);
    EXPECT_EQ(s.field(kCdrPartKind), 0x0105u);
    EXPECT_EQ(s.field(kCdrSize), 3000u);
    EXPECT_EQ(s.field(kCdrRemaining), 3000u);
    EXPECT_EQ(record_byte(s.g, kCdrNewPart), 1u);
    EXPECT_EQ(s.field(kCdrPartIndex), 0u);
    EXPECT_EQ(s.field(kCdrHeaderNext), kCdHeaderCopy + 16);
    EXPECT_EQ(s.field(kCdrSectorsSeen), 1u);
    EXPECT_EQ(s.g.word(kCdBytesLoaded), 2048u);
    EXPECT_TRUE(s.g.calls_of(kCdReadFinish).empty());

    // Its sectors to the image handler, the part walked on after the second.
    s.event(1);
    EXPECT_EQ(s.g.calls_of(kCdPartImage).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kCdPartImage)[0].a[0], kRecord);
    EXPECT_EQ(s.field(kCdrRemaining), 952u);
    EXPECT_EQ(s.field(kCdrPartIndex), 0u);
    s.event(1);
    EXPECT_EQ(s.field(kCdrPartKind), 0x0002u);
    EXPECT_EQ(s.field(kCdrSize), 0u);
    EXPECT_EQ(s.field(kCdrPartIndex), 1u);
    EXPECT_EQ(record_byte(s.g, kCdrNewPart), 1u);
    EXPECT_EQ(s.field(kCdrHeaderNext), kCdHeaderCopy + 24);
    EXPECT_TRUE(s.g.calls_of(kCdReadFinish).empty());
    // The empty part takes one sector, and the request ends with it.
    s.event(1);
    EXPECT_EQ(s.g.calls_of(kCdPartCopy).size(), 1u);
    EXPECT_EQ(s.field(kCdrPartIndex), 2u);
    EXPECT_EQ(s.g.calls_of(kCdReadFinish).size(), 1u);
    EXPECT_EQ(s.field(kCdrSectorsSeen), 4u);
    EXPECT_EQ(s.g.word(kCdBytesLoaded), 4 * 2048u);
}

TEST(CdStreamSectorCb, AHeaderOfNoPartsEndsTheRequestAtOnce)
{
    Streamed s;
    s.event(1, 1, {0, 5, 0, 0});
    EXPECT_EQ(s.g.calls_of(kCdReadFinish).size(), 1u);
    EXPECT_EQ(s.field(kCdrSectorsSeen), 1u);
}

// Events that change nothing, or only the error flags: the sector dropped, uncounted.
TEST(CdStreamSectorCb, BadEventsSetTheirFlagAndAreDropped)
{
    struct Case {
        const char* what;
        u32 state, code, poll;
        u8 flags_before, flags_after;
        bool polled;
    } cases[] = {
        {"no read", 0, 1, 1, 0, 0, false},
        {"read complete", 2, 1, 1, 0, 0, false},
        {"the poll gives no data", 1, 1, 0, 0, kCdErrReadyPoll, true},
        {"the poll gives an error", 1, 1, 5, 0, kCdErrReadyPoll, true},
        {"an error event", 1, 0x105, 1, 0, kCdErrReadyCode, true},
        {"both", 1, 5, 0, 0, kCdErrReadyPoll | kCdErrReadyCode, true},
        {"failed before", 1, 1, 1, kCdErrQueueFull, kCdErrQueueFull, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streamed s;
        s.g.put_word(kCdReadState, c.state);
        s.g.put_word(kRecord + kCdrSectorsSeen, 3);
        s.g.put_word(kRecord + kCdrRemaining, 100);
        s.g.put_word(kCdBytesLoaded, 3 * 2048);
        put_byte(s.g, kRecord + kCdrErrorFlags, c.flags_before);
        s.event(c.code, c.poll);
        EXPECT_EQ(record_byte(s.g, kCdrErrorFlags), c.flags_after);
        EXPECT_EQ(s.g.calls_of(kCdReadyWaitEntry).size(), c.polled ? 1u : 0u);
        EXPECT_EQ(s.field(kCdrSectorsSeen), 3u);
        EXPECT_EQ(s.field(kCdrRemaining), 100u);
        EXPECT_EQ(s.g.word(kCdBytesLoaded), 3 * 2048u);
        EXPECT_TRUE(s.g.calls_of(kCdTransfer).empty());
        EXPECT_TRUE(s.g.calls_of(kCdPartCopy).empty());
    }
}

// A kind past the three handlers: the word after them (the slot handlers' first) is not
// called; the sector goes to the discard area, and the part is walked as any other.
TEST(CdStreamSectorCb, AKindWithNoHandlerIsRefusedAndItsSectorsDropped)
{
    for (u32 kind : {0x0300u, 0x0400u, 0xFF00u}) {
        SCOPED_TRACE(kind);
        Streamed s;
        s.g.put_word(kRecord + kCdrSectorsSeen, 1);
        s.g.put_word(kRecord + kCdrPartCount, 2);
        s.g.put_word(kRecord + kCdrPartKind, kind);
        s.g.put_word(kRecord + kCdrRemaining, 2048);
        s.g.put_word(kRecord + kCdrDest, kDest);
        s.g.put_word(kRecord + kCdrHeaderNext, kCdHeaderCopy + 16);
        s.g.put_word(kCdHeaderCopy + 16, 0x0001);
        s.g.put_word(kCdHeaderCopy + 20, 10);
        u32 dest_at_take = 0;
        s.g.record_calls(kCdReadyWaitEntry, 0, 1);
        s.g.record_calls(kCdSectorTake, 0, 0, [&](CPUState*) {
            dest_at_take = s.field(kCdrDest);
            s.g.put_word(kRecord + kCdrRemaining, 0);
        });
        ASSERT_EQ(s.g.call(kCdStreamSectorCb, {1, 0}), End::Returned);
        for (u32 h : {kCdPartCopy, kCdPartImage, kCdPartBank, kCdSlotCopy, kCdSlotImage, kCdSlotBank})
            EXPECT_TRUE(s.g.m.calls_to(h).empty()) << std::hex << h;
        EXPECT_EQ(dest_at_take, kCdDiscardArea);
        EXPECT_EQ(s.field(kCdrPartKind), 0x0001u) << "the next part begins";
        EXPECT_EQ(s.field(kCdrPartIndex), 1u);
        EXPECT_EQ(s.field(kCdrSectorsSeen), 2u);
    }
}

TEST(CdDirectSectorCb, TakesGoodSectorsAndStartsTheLoadOverAfterABadOne)
{
    struct Case {
        const char* what;
        u32 state, code, poll;
        u8 flags;
        u32 remaining;
        bool taken, restarted, finished;
    } cases[] = {
        {"no read", 0, 1, 1, 0, 4096, false, false, false},
        {"a sector", 1, 1, 1, 0, 4096, true, false, false},
        {"the last sector", 1, 1, 1, 0, 2048, true, false, true},
        {"complete is still a read", 2, 1, 1, 0, 100, true, false, true},
        {"the poll gives no data", 1, 1, 0, 0, 4096, false, true, false},
        {"an error event", 1, 0x305, 1, 0, 4096, false, true, false},
        {"a command failed", 1, 1, 1, kCdErrCommand, 4096, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        g.put_word(kCdReadState, c.state);
        g.put_word(kRecord + kCdrSectorsSeen, 2);
        g.put_word(kRecord + kCdrRemaining, c.remaining);
        g.put_word(kCdBytesLoaded, 2 * 2048);
        put_byte(g, kRecord + kCdrErrorFlags, c.flags);
        g.record_calls(kCdReadyWaitEntry, 0, c.poll);
        takes_a_sector(g, kCdSectorTake);
        g.record_calls(kCdDirectReadBegin);
        g.record_calls(kCdReadFinish);
        ASSERT_EQ(g.call(kCdDirectSectorCb, {c.code, 0}), End::Returned);
        EXPECT_EQ(g.calls_of(kCdSectorTake).size(), c.taken ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kCdDirectReadBegin).size(), c.restarted ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kCdReadFinish).size(), c.finished ? 1u : 0u);
        EXPECT_EQ(g.word(kRecord + kCdrSectorsSeen), c.state == 0 ? 2u : 3u);
        EXPECT_EQ(g.word(kCdBytesLoaded), (c.taken ? 3 : 2) * 2048u);
        if (c.state != 0) {
            ASSERT_EQ(g.calls_of(kCdReadyWaitEntry).size(), 1u);
            EXPECT_EQ(g.calls_of(kCdReadyWaitEntry)[0].a[0], 1u);
            EXPECT_EQ(g.calls_of(kCdReadyWaitEntry)[0].a[1], kRecord + kCdrDriveResult);
        }
        if (c.restarted) {
            EXPECT_EQ(g.calls_of(kCdDirectReadBegin)[0].a[0], kRecord);
        }
    }
}

TEST(CdCommandDoneCb, AnErrorCompletionFlagsTheRead)
{
    struct Case {
        u32 code;
        u8 after;
        u64 cycles; // the error path: 12 instructions, one load; else two blocks of 5 and 2
    } cases[] = {{5, 0x11, 11}, {0x105, 0x11, 11}, {2, 0x01, 7}, {1, 0x01, 7}, {0x502, 0x01, 7}};
    GameMachine g;
    g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(g, kRecord + kCdrErrorFlags, 0x01);
            ASSERT_EQ(g.call(kCdCommandDoneCb, {c.code, 0}), End::Returned);
        }
        EXPECT_EQ(record_byte(g, kCdrErrorFlags), c.after);
        EXPECT_EQ(g.cycles(), c.cycles);
    }
}

// The read's end: state 0 while the drive is paused (a refused Pause asked again), both
// callback slots emptied, then state 2.
TEST(CdReadFinish, PausesTheDriveRemovesTheCallbacksThenMarksTheReadComplete)
{
    GameMachine g;
    g.put_word(kCdReadState, kCdReadRunning);
    Answers pause{{0, 1}}, ready{{0}}, done{{0}};
    const auto state = [&] { return g.word(kCdReadState); };
    answer_from(g, kCdRetryComplete, pause, state);
    answer_from(g, kCdSetReadyCallback, ready, state);
    answer_from(g, kCdSetSyncCallback, done, state);
    ASSERT_EQ(g.call(kCdReadFinish), End::Returned);
    EXPECT_EQ(pause.seen, (std::vector<u32>{0, 0}));
    for (const auto& c : g.calls_of(kCdRetryComplete))
        EXPECT_EQ(std::vector<u32>(c.a, c.a + 3), (std::vector<u32>{kCdCmdPause, 0, 0}));
    EXPECT_EQ(g.calls_of(kCdSetReadyCallback).at(0).a[0], 0u);
    EXPECT_EQ(g.calls_of(kCdSetSyncCallback).at(0).a[0], 0u);
    EXPECT_EQ(ready.seen, (std::vector<u32>{0}));
    EXPECT_EQ(done.seen, (std::vector<u32>{0}));
    EXPECT_EQ(g.m.sequence_of({kCdRetryComplete, kCdSetReadyCallback, kCdSetSyncCallback}),
              (std::vector<u32>{kCdRetryComplete, kCdRetryComplete, kCdSetReadyCallback, kCdSetSyncCallback}));
    EXPECT_EQ(g.word(kCdReadState), kCdReadComplete);
}

} // namespace
