// The task-time side of a streamed request: the completion poll over the read state and the
// queue, the consumer in ring order with image slots into the VRAM upload list, a failed read
// discarding the queue and restarting (a failed direct load left to its own callback), the
// bank body's pieces into SPU RAM with their waits, and the recovery: the callbacks removed,
// a pending body flushed with the bank closed or the console told, every slot freed and the
// read index brought to the write index. The slot image's cycles and the consumer's resume
// points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kRecord = kCdRequestBlock;

GameMachine& cleared(GameMachine& g)
{
    g.m.fill(kRecord, kCdRequestBlockBytes, 0);
    put_byte(g, kVramUploadCount, 0);
    return g;
}

TEST(CdRequestDone, ReportsTheEndOnlyOnceTheReadIsCompleteAndTheQueueDrained)
{
    struct Case {
        u32 state;
        u8 busy;
        u32 taken, added;
        u32 done;
    } cases[] = {
        {2, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {2, 1, 3, 4, 0}, // a sector still to come from the handlers
        {2, 1, 4, 4, 1}, // the drain inside the poll clears the busy mark: done in this call
        {1, 1, 4, 4, 0},
    };
    GameMachine g(cd_request_image());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << int(c.busy) << " " << c.taken << "/" << c.added);
        cleared(g);
        g.put_word(kCdReadState, c.state);
        put_byte(g, kRecord + kCdrQueueBusy, c.busy);
        g.put_word(kRecord + kCdrQueueTaken, c.taken);
        g.put_word(kRecord + kCdrQueueAdded, c.added);
        ASSERT_EQ(g.call(kCdRequestDone), End::Returned);
        EXPECT_EQ(g.r[kV0], c.done);
    }
}

// Slots 15, 0 and 1 hold tiles, slot 2 is empty: three upload entries in ring order, each
// from its own slot's buffer, the read index at 2.
TEST(CdQueueConsume, HandsTheSlotsToTheirHandlersInRingOrder)
{
    GameMachine g(cd_request_image());
    cleared(g);
    put_byte(g, kVramUploadCount, 7);
    put_byte(g, kRecord + kCdrQueueRead, 15);
    const u32 slots[] = {15, 0, 1};
    for (u32 i = 0; i < 3; ++i) {
        g.put_word(kRecord + kCdrQueueKind + 4 * slots[i], 0x0104);
        g.put_word(kRecord + kCdrQueueParam + 4 * slots[i], (16 * i) << 16 | (640 + i));
    }
    g.put_word(kRecord + kCdrQueueAdded, 3);
    put_byte(g, kRecord + kCdrQueueBusy, 1);
    ASSERT_EQ(g.call(kCdQueueConsume, {kRecord}), End::Returned);
    EXPECT_EQ(record_byte(g, kCdrQueueRead), 2u);
    EXPECT_EQ(record_word(g, kCdrQueueTaken), 3u);
    EXPECT_EQ(record_byte(g, kCdrQueueBusy), 0u);
    EXPECT_EQ(byte_of(g, kVramUploadCount), 10u);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const u32 e = kVramUploadList + 12 * (7 + i);
        EXPECT_EQ(g.word(e), kCdSlotBuffers + 2048 * slots[i]);
        EXPECT_EQ(g.half(e + 4), 640 + i);
        EXPECT_EQ(g.half(e + 6), 16 * i);
        EXPECT_EQ(g.half(e + 8), 64u);
        EXPECT_EQ(g.half(e + 10), 16u);
        EXPECT_EQ(record_word(g, kCdrQueueKind + 4 * slots[i]), 0u);
        EXPECT_EQ(record_word(g, kCdrQueueParam + 4 * slots[i]), (16 * i) << 16 | (640 + i)) << "kept";
    }
}

// A failed read at the poll: no slot handled, the recovery called for a streamed request and
// not for a direct load (whose data-ready callback starts it over itself).
TEST(CdQueueConsume, AFailedReadDiscardsTheQueueAndRestartsAStreamedRequestOnly)
{
    for (u8 direct : {0, 1}) {
        SCOPED_TRACE(int(direct));
        GameMachine g(cd_request_image());
        cleared(g);
        g.record_calls(kCdStreamRecover);
        g.put_word(kRecord + kCdrQueueKind, 0x0100);
        put_byte(g, kRecord + kCdrErrorFlags, kCdErrReadyCode);
        put_byte(g, kRecord + kCdrDirectLoad, direct);
        ASSERT_EQ(g.call(kCdQueueConsume, {kRecord}), End::Returned);
        EXPECT_TRUE(g.m.calls_to(kCdSlotImage).empty());
        EXPECT_EQ(byte_of(g, kVramUploadCount), 0u);
        ASSERT_EQ(g.calls_of(kCdStreamRecover).size(), direct ? 0u : 1u);
        if (!direct) {
            EXPECT_EQ(g.calls_of(kCdStreamRecover)[0].a[0], kRecord);
        }
    }
}

// A bank body of 5000 bytes in three slots: pieces of 2048, 2048 and 904 from the slots'
// buffers, the first without a wait, the bank no longer pending after the third once its
// transfer has ended; a piece the library refuses fails the read.
TEST(CdSlotBank, MovesTheBodyPieceByPieceWithItsWaits)
{
    GameMachine g(cd_request_image());
    cleared(g);
    constexpr u32 kVariable = 0x80120400;
    g.put_word(kCdBankRecords + 16 * 3 + 4, kVariable);
    g.put_half(kVariable, 9);
    g.put_word(kRecord + kCdrBankBytes, 5000);
    put_byte(g, kRecord + kCdrBankPending, 1);
    Answers pieces{{0xFFFE, 0xFFFE, 9}}, syncs{{0, 1}};
    answer_from(g, kBankBodyTransferPiece, pieces);
    answer_from(g, kSpuTransferSyncEntry, syncs);
    const u32 params[] = {kCdBankFirstPiece, 0x55, 0x66};
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        put_byte(g, kRecord + kCdrQueueRead, static_cast<u8>(5 + i));
        g.put_word(kRecord + kCdrQueueParam + 4 * (5 + i), params[i]);
        g.put_word(kRecord + kCdrQueueKind + 4 * (5 + i), 0x0203);
        const size_t waits = g.calls_of(kSpuTransferSyncEntry).size();
        ASSERT_EQ(g.call(kCdSlotBank,
                         {kRecord, kRecord + kCdrQueueParam + 4 * (5 + i), kRecord + kCdrQueueKind + 4 * (5 + i)}),
                  End::Returned);
        const auto& piece = g.calls_of(kBankBodyTransferPiece).back();
        EXPECT_EQ(std::vector<u32>(piece.a, piece.a + 3),
                  (std::vector<u32>{kCdSlotBuffers + 2048 * (5 + i), i < 2 ? 2048u : 904u, 9}));
        // The first piece waits for nothing; the second for the last transfer (answered busy
        // once, then ended); the third for the last transfer and then for its own.
        const size_t expected_waits = i == 0 ? 0 : 2;
        EXPECT_EQ(g.calls_of(kSpuTransferSyncEntry).size() - waits, expected_waits);
        for (const auto& w : g.calls_of(kSpuTransferSyncEntry))
            EXPECT_EQ(w.a[0], 0u);
        EXPECT_EQ(record_byte(g, kCdrBankPending), i < 2 ? 1u : 0u);
    }
    EXPECT_EQ(record_word(g, kCdrQueueParam + 4 * 5), 0u) << "the first piece's mark cleared";
    EXPECT_EQ(record_word(g, kCdrBankBytes), 0u);
    EXPECT_EQ(record_byte(g, kCdrErrorFlags), 0u);

    // Refused: the read fails.
    g.put_word(kRecord + kCdrBankBytes, 100);
    pieces.values = {0xFFFF};
    answer_from(g, kBankBodyTransferPiece, pieces);
    g.put_word(kRecord + kCdrQueueParam, kCdBankFirstPiece);
    ASSERT_EQ(g.call(kCdSlotBank, {kRecord, kRecord + kCdrQueueParam, kRecord + kCdrQueueKind + 4 * 5}), End::Returned);
    EXPECT_EQ(record_byte(g, kCdrErrorFlags), kCdErrBankOpen);
    EXPECT_EQ(record_word(g, kCdrBankBytes), 0u);
}

// The recovery: the callbacks removed, the count raised, a pending body flushed from the
// slots' start (the bank closed when the flush completes it, the console told otherwise),
// every slot freed, the flags cleared, the read index brought to the write index, and the
// streamed read started again.
TEST(CdStreamRecover, CleansUpAndStartsTheReadAgain)
{
    struct Case {
        const char* what;
        u8 pending;
        u32 flush; // the flush's answer
        bool closes;
        u32 message;
    } cases[] = {
        {"nothing pending", 0, 0, false, 0},
        {"the flush completes the body", 1, 0xFFF5, true, 0},
        {"the flush fails", 1, 0xFFFF, false, kCdFlushFailedText},
        {"more still due", 2, 0xFFFE, false, kCdFlushShortText},
        {"another answer", 1, 0x0003, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g(cd_request_image());
        cleared(g);
        g.put_bytes(kCdFlushFailedText, std::string("flush failed\n") + '\0');
        g.put_bytes(kCdFlushShortText, std::string("flush short\n") + '\0');
        g.put_word(kCdReadState, kCdReadRunning);
        g.put_word(kRecord + kCdrRestartCount, 4);
        put_byte(g, kRecord + kCdrBankPending, c.pending);
        put_byte(g, kRecord + kCdrBankNumber, 0xF5);
        g.put_word(kRecord + kCdrBankBytes, 904);
        put_byte(g, kRecord + kCdrErrorFlags, kCdErrQueueFull);
        put_byte(g, kRecord + kCdrQueueRead, 3);
        put_byte(g, kRecord + kCdrQueueWrite, 7);
        for (u32 i = 0; i < kCdQueueSlots; ++i) {
            g.put_word(kRecord + kCdrQueueKind + 4 * i, 0x100 + i);
            g.put_word(kRecord + kCdrQueueParam + 4 * i, 0x200 + i);
        }
        g.record_calls(kBankBodyTransferPiece, 0, c.flush);
        g.record_calls(kSpuTransferSyncEntry, 0, 1);
        g.record_calls(kBankClose);
        g.record_calls(kCdSetReadyCallback);
        g.record_calls(kCdSetSyncCallback);
        std::string record_at_restart;
        g.record_calls(kCdStreamReadBegin, 0, 0, [&](CPUState*) {
            record_at_restart = g.bytes(kRecord, kCdRequestBlockBytes) + g.bytes(kCdReadState, 4);
        });
        ASSERT_EQ(g.call(kCdStreamRecover, {kRecord}), End::Returned);
        EXPECT_EQ(g.calls_of(kCdSetReadyCallback).at(0).a[0], 0u);
        EXPECT_EQ(g.calls_of(kCdSetSyncCallback).at(0).a[0], 0u);
        EXPECT_EQ(record_word(g, kCdrRestartCount), 5u);
        if (c.pending != 0) {
            ASSERT_EQ(g.calls_of(kBankBodyTransferPiece).size(), 1u);
            const auto& f = g.calls_of(kBankBodyTransferPiece)[0];
            EXPECT_EQ(std::vector<u32>(f.a, f.a + 3), (std::vector<u32>{kCdSlotBuffers, 904, 0xFFFFFFF5}));
            ASSERT_EQ(g.calls_of(kSpuTransferSyncEntry).size(), 1u);
            EXPECT_EQ(g.calls_of(kSpuTransferSyncEntry)[0].a[0], 1u);
        } else {
            EXPECT_TRUE(g.calls_of(kBankBodyTransferPiece).empty());
        }
        ASSERT_EQ(g.calls_of(kBankClose).size(), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_EQ(g.calls_of(kBankClose)[0].a[0], 0xFFFFFFF5u);
        }
        const auto prints = g.m.calls_to(kPrintfStub);
        ASSERT_EQ(prints.size(), c.message != 0 ? 1u : 0u);
        if (c.message != 0) {
            EXPECT_EQ(prints[0].a[0], c.message);
        }
        EXPECT_EQ(record_byte(g, kCdrBankPending), 0u);
        ASSERT_EQ(g.calls_of(kCdStreamReadBegin).size(), 1u);
        EXPECT_EQ(g.calls_of(kCdStreamReadBegin)[0].a[0], kRecord);
        // What the read start found.
        ASSERT_EQ(record_at_restart.size(), kCdRequestBlockBytes + 4u);
        for (u32 i = 0; i < 2 * kCdQueueSlots; ++i)
            EXPECT_EQ(record_at_restart.substr(kCdrQueueKind + 4 * i, 4), std::string(4, '\0')) << i;
        EXPECT_EQ(record_at_restart[kCdrErrorFlags], 0);
        EXPECT_EQ(record_at_restart[kCdrQueueRead], 7) << "the read index brought to the write index";
        EXPECT_EQ(record_at_restart[kCdrQueueWrite], 7);
        EXPECT_EQ(record_at_restart.substr(kCdRequestBlockBytes), std::string(4, '\0')) << "the state 0";
    }
}

// The slot image's one way through: 26 instructions, four of them loads.
TEST(CdSlotImage, ItsPathCostsItsInstructions)
{
    GameMachine g(cd_request_image());
    cleared(g);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kCdSlotImage, {kRecord, kRecord + kCdrQueueParam, kRecord + kCdrQueueKind}), End::Returned);
    EXPECT_EQ(g.cycles(), 26u - 4u);
    EXPECT_EQ(byte_of(g, kVramUploadCount), 2u);
}

// Slots of kinds 0 and 3 go to the copy handler, which returns at once: each handled slot is
// emptied (its parameter kept), the read index and the taken count advance, nothing else
// changes. In guest cycles, loads untimed: the flags' test (0x800FC274 to 0x800FC29C, one
// load); a pass is the slot's kind read and tested (11, two loads), the handler's lookup and
// call (12, one load), the copy handler's two instructions and the slot's clearing with the
// index's and the count's steps (16, two loads); the empty slot that ends the loop (its 11),
// the counts' compare (7, two loads), the busy mark cleared when they are equal (1), the flags
// read again (4, one load) and the end (5, two loads).
TEST(CdQueueConsume, CopySlotsPassesCostTheirBlocks)
{
    GameMachine g(cd_request_image());
    g.time_loads(false);
    struct Case {
        u32 first, slots;
        u32 added; // queue_added: the taken count starts at 0
    } const cases[] = {{0, 1, 1}, {14, 4, 4}, {3, 15, 15}, {9, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots << " from " << c.first);
        for (int warm = 0; warm < 2; ++warm) {
            cleared(g);
            g.m.forget_log();
            put_byte(g, kRecord + kCdrQueueRead, static_cast<u8>(c.first));
            for (u32 i = 0; i < c.slots; ++i) {
                const u32 slot = (c.first + i) % kCdQueueSlots;
                g.put_word(kRecord + kCdrQueueKind + 4 * slot, (i % 2 == 0 ? 0x0000 : 0x0300) | (0x11 + i));
                g.put_word(kRecord + kCdrQueueParam + 4 * slot, 0x7000 + i);
            }
            g.put_word(kRecord + kCdrQueueAdded, c.added);
            put_byte(g, kRecord + kCdrQueueBusy, 1);
            ASSERT_EQ(g.call(kCdQueueConsume, {kRecord}), End::Returned);
        }
        const bool drained = c.slots == c.added;
        EXPECT_EQ(g.cycles(), 10u - 1 + c.slots * ((11 - 2) + (12 - 1) + 2 + (16 - 2)) + (11 - 2) + (7 - 2) +
                                  (drained ? 1 : 0) + (4 - 1) + (5 - 2));
        const auto copies = g.m.calls_to(kCdSlotCopy);
        ASSERT_EQ(copies.size(), c.slots);
        for (u32 i = 0; i < c.slots; ++i) {
            const u32 slot = (c.first + i) % kCdQueueSlots;
            EXPECT_EQ(copies[i].a[0], kRecord) << i;
            EXPECT_EQ(copies[i].a[1], kRecord + kCdrQueueParam + 4 * slot) << i;
            EXPECT_EQ(copies[i].a[2], kRecord + kCdrQueueKind + 4 * slot) << i;
            EXPECT_EQ(record_word(g, kCdrQueueKind + 4 * slot), 0u) << i;
            EXPECT_EQ(record_word(g, kCdrQueueParam + 4 * slot), 0x7000 + i) << i;
        }
        EXPECT_EQ(record_byte(g, kCdrQueueRead), (c.first + c.slots) % kCdQueueSlots);
        EXPECT_EQ(record_word(g, kCdrQueueTaken), c.slots);
        EXPECT_EQ(record_byte(g, kCdrQueueBusy), drained ? 0u : 1u);
        EXPECT_EQ(byte_of(g, kVramUploadCount), 0u);
    }
}

// A bank piece's two waits in guest cycles, the transfer and the status stood in (at no cost)
// and loads untimed: the frame and the first-piece test (0x800FC3FC to 0x800FC42C, one load);
// the first piece's mark cleared (3) or the wait for the last transfer, a pass of its call and
// test (6) for each busy answer and the one that ends it; the piece's size, bank and call (16,
// five loads); the count's step (8, one load); the last piece's bank compare (4, one load),
// its own wait's passes (6 each) and the pending mark cleared with the jump to the end (3); a piece
// before the last: the failure test (3); the end (6, four loads).
TEST(CdSlotBank, ItsWaitPassesCostTheirBlocks)
{
    constexpr u32 kVariable = 0x80120400;
    struct Case {
        const char* what;
        u32 param, bytes;
        u32 busy_before, busy_after; // busy answers of the two waits
    } const cases[] = {
        {"the first piece", kCdBankFirstPiece, 5000, 0, 0},
        {"a middle piece, three busy answers", 0x55, 3000, 3, 0},
        {"the last piece, busy twice and four times", 0x66, 904, 2, 4},
        {"the last piece, no busy answer", 0x66, 2048, 0, 0},
    };
    GameMachine g(cd_request_image());
    g.time_loads(false);
    const Case* now = nullptr;
    u32 syncs = 0;
    g.record_calls(kBankBodyTransferPiece, 0, 0,
                   [&](CPUState* ctx) { ctx->gpr[kV0] = now->bytes > 2048 ? 0xFFFE : 9; });
    g.record_calls(kSpuTransferSyncEntry, 0, 0, [&](CPUState* ctx) {
        const u32 n = syncs++;
        const bool first_wait = now->param != kCdBankFirstPiece && n <= now->busy_before;
        const u32 k = first_wait ? n : n - (now->param != kCdBankFirstPiece ? now->busy_before + 1 : 0);
        ctx->gpr[kV0] = first_wait ? (k < now->busy_before ? 0x10000 : 0x8000) : (k < now->busy_after ? 0 : 0x8001);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            cleared(g);
            g.forget_calls();
            syncs = 0;
            g.put_word(kCdBankRecords + 16 * 3 + 4, kVariable);
            g.put_half(kVariable, 9);
            g.put_word(kRecord + kCdrBankBytes, c.bytes);
            put_byte(g, kRecord + kCdrBankPending, 1);
            put_byte(g, kRecord + kCdrQueueRead, 6);
            g.put_word(kRecord + kCdrQueueParam + 4 * 6, c.param);
            g.put_word(kRecord + kCdrQueueKind + 4 * 6, 0x0203);
            ASSERT_EQ(g.call(kCdSlotBank, {kRecord, kRecord + kCdrQueueParam + 4 * 6, kRecord + kCdrQueueKind + 4 * 6}),
                      End::Returned);
        }
        const bool first = c.param == kCdBankFirstPiece, last = c.bytes <= 2048;
        u64 want = 12 - 1 + (first ? 3 : 6 * (c.busy_before + 1)) + (16 - 5) + (8 - 1);
        want += last ? (4 - 1) + 6 * (c.busy_after + 1) + 3 : 3;
        want += 6 - 4;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(syncs, (first ? 0 : c.busy_before + 1) + (last ? c.busy_after + 1 : 0));
        for (const auto& w : g.calls_of(kSpuTransferSyncEntry))
            EXPECT_EQ(w.a[0], 0u) << "a look, not a wait";
        const auto& piece = g.calls_of(kBankBodyTransferPiece).at(0);
        EXPECT_EQ(std::vector<u32>(piece.a, piece.a + 3),
                  (std::vector<u32>{kCdSlotBuffers + 2048 * 6, std::min(c.bytes, 2048u), 9}));
        EXPECT_EQ(record_word(g, kCdrBankBytes), c.bytes - std::min(c.bytes, 2048u));
        EXPECT_EQ(record_byte(g, kCdrBankPending), last ? 0u : 1u);
        EXPECT_EQ(record_word(g, kCdrQueueParam + 4 * 6), first ? 0u : c.param);
    }
}

// The recovery's sixteen slot clears in guest cycles, its callees stood in (at no cost) and
// loads untimed: the frame, the state and the two callback calls (0x800FC51C to 0x800FC544),
// the count and the pending test (9, two loads); with a body pending its flush (8, two loads),
// the wait (4), the bank compare (6, one load), the close (2) or, refused, the failure test (3)
// and its message (3, then 2 on), the pending mark cleared (1); the index set to 0 (1); sixteen
// passes of the two clears and the test (6); the index, the flags and the read start (7, one
// load); the end (5, three loads).
TEST(CdStreamRecover, ItsSlotClearsCostTheirBlocks)
{
    struct Case {
        const char* what;
        u8 pending;
        u32 flush;
        u64 flush_path;
    } const cases[] = {
        {"nothing pending", 0, 0, 0},
        {"the flush completes the body", 1, 0xFFF5, (8 - 2) + 4 + (6 - 1) + 2 + 1},
        {"the flush fails", 1, 0xFFFF, (8 - 2) + 4 + (6 - 1) + 3 + 3 + 2 + 1},
    };
    GameMachine g(cd_request_image());
    g.time_loads(false);
    const Case* now = nullptr;
    g.record_calls(kBankBodyTransferPiece, 0, 0, [&](CPUState* ctx) { ctx->gpr[kV0] = now->flush; });
    for (u32 callee :
         {kSpuTransferSyncEntry, kBankClose, kCdSetReadyCallback, kCdSetSyncCallback, kCdStreamReadBegin, kPrintfStub})
        g.record_calls(callee);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            cleared(g);
            g.forget_calls();
            put_byte(g, kRecord + kCdrBankPending, c.pending);
            put_byte(g, kRecord + kCdrBankNumber, 0xF5);
            put_byte(g, kRecord + kCdrQueueWrite, 5);
            for (u32 i = 0; i < kCdQueueSlots; ++i) {
                g.put_word(kRecord + kCdrQueueKind + 4 * i, 0x100 + i);
                g.put_word(kRecord + kCdrQueueParam + 4 * i, 0x200 + i);
            }
            ASSERT_EQ(g.call(kCdStreamRecover, {kRecord}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), instructions_of({{kCdStreamRecover, 0x800FC544}}) + (9 - 2) + c.flush_path + 1 +
                                  kCdQueueSlots * 6 + (7 - 1) + (5 - 3));
        for (u32 i = 0; i < 2 * kCdQueueSlots; ++i)
            EXPECT_EQ(record_word(g, kCdrQueueKind + 4 * i), 0u) << i;
        EXPECT_EQ(record_byte(g, kCdrQueueRead), 5u);
        EXPECT_EQ(g.calls_of(kBankClose).size(), c.flush == 0xFFF5 ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kPrintfStub).size(), c.flush == 0xFFFF ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kCdStreamReadBegin).size(), 1u);
    }
}

// An interrupt at each of the consumer's block starts with a row leaves what the run without
// it left: two tiles and an ending read.
TEST(CdQueueConsume, ResumePointsLeaveWhatTheRunLeft)
{
    GameMachine g(cd_request_image());
    const auto run = [&](size_t) {
        cleared(g);
        for (u32 i = 0; i < 2; ++i) {
            g.put_word(kRecord + kCdrQueueKind + 4 * i, 0x0100);
            g.put_word(kRecord + kCdrQueueParam + 4 * i, 16 * i << 16);
        }
        g.put_word(kRecord + kCdrQueueAdded, 2);
        EXPECT_EQ(g.call(kCdQueueConsume, {kRecord}), End::Returned);
        return g.bytes(kRecord, kCdRequestBlockBytes) + g.bytes(kVramUploadList, 24) + g.bytes(kVramUploadCount, 1);
    };
    EXPECT_EQ(check_resumes(g, {0x800FC2F8, 0x800FC380}, 1, run), std::vector<u32>{});
}

} // namespace
