// The GPU linked-list walker: its timing per node, the ordering-table rank, the one step
// per advance, its bound on chains that never end, missing operations, and the walk as
// channel 2 runs it (MADR, completion, the node notices and the wide-sprite switch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "runtime/machine/dma.h"
#include "runtime/machine/dma_gpu_ll.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/runtime/machine/device_rig.h"

namespace {

// A chain in a little memory of its own, walked against operations that record.
struct Walk {
    // Holds just the words a test stores, keyed by byte address; mem_read decides what the gaps
    // read as.
    std::map<u32, u32> memory;
    std::vector<std::pair<u32, u32>> emitted;  // (address, word)
    std::vector<std::pair<u32, u32>> begun;    // (node, count)
    int completions = 0;
    // Starts at -1 so that a walk which has not completed can be told from one that completed
    // normally (0) or was cut off (1).
    int last_abnormal = -1;
    int skip_count = -1;  // begin-node answers 0 for nodes of this many words
};

u32 mem_resolve(void*, u32 address)
{
    // The mask keeps addresses inside 2 MB and word aligned: 0x200000 becomes 0x0 and 0x8102
    // becomes 0x8100. The wrapping cases further down depend on both effects.
    return address & 0x1FFFFC;
}
u32 mem_read(void* c, u32 address)
{
    auto& m = static_cast<Walk*>(c)->memory;
    auto it = m.find(address);
    // An address nobody stored reads as 0, which as a header is an empty node linking to address
    // 0. A mistyped link in a test would therefore show up as a walk that runs into its node
    // limit, not as a crash.
    return it == m.end() ? 0 : it->second;
}
int mem_begin(void* c, u32 node, u32 count)
{
    Walk* w = static_cast<Walk*>(c);
    w->begun.emplace_back(node, count);
    // The count comes from a header's top byte, 0 to 255, so the default skip_count of -1 matches
    // no node and the walk gets all its words.
    return static_cast<int>(count) == w->skip_count ? 0 : 1;
}
void mem_emit(void* c, u32 address, u32 word)
{
    static_cast<Walk*>(c)->emitted.emplace_back(address, word);
}
void mem_complete(void* c, int abnormal)
{
    Walk* w = static_cast<Walk*>(c);
    ++w->completions;
    w->last_abnormal = abnormal;
}
const GpuLinkedListOps kOps = {mem_resolve, mem_read, mem_begin, mem_emit, mem_complete, nullptr, nullptr};

// Advances until the walk completes (or a million advances pass); returns the cycles it
// took.
u64 run_to_end(GpuLinkedList* s, const GpuLinkedListOps* ops, Walk* w, u32 chunk = 1)
{
    // Counts whole chunks, so the result is exact only with a chunk of 1. With chunks of 3, the 8
    // cycles before a header take three advances and count as 9, because an advance makes at most
    // one step and drops what is left over.
    u64 cycles = 0;
    for (u32 advances = 0; s->active && advances < (1u << 20); ++advances) {
        dma_gpu_ll_advance(s, chunk, ops, w);
        cycles += chunk;
    }
    return cycles;
}

u32 header(u32 words, u32 next)
{
    // The count goes in the top byte and the link in the low 24 bits, so header(3, 0x200) is
    // 0x03000200. The mask keeps a link such as 0x80008000 from spilling into the count; a count
    // above 255 would lose its high bits.
    return (words << 24) | (next & 0xFFFFFF);
}

TEST(GpuLinkedListWalk, NodeTimingAndRankTable)
{
    struct Case {
        const char* what;
        std::vector<std::pair<u32, std::vector<u32>>> nodes;  // (address, header + words)
        u64 cycles;
        i32 rank;
        u32 words_total;
        size_t emitted;
    };
    // The sums follow the walk: 8 cycles before a header is read, then 5 plus one per word for a
    // node that has words, then 8 more if another header follows. The third case takes 8 + 16 = 24
    // cycles. The rank starts at -1 and rises by one per empty node, and words_total counts
    // headers too: three headers and two words make 5 in the last case.
    const Case cases[] = {
        {"one empty node", {{0x100, {header(0, 0xFFFFFF)}}}, 8, 0, 1, 0},
        {"three words then the end", {{0x100, {header(3, 0xFFFFFF), 1, 2, 3}}}, 8 + 5 + 3, -1, 4, 3},
        {"three words, an empty node", {{0x100, {header(3, 0x200), 1, 2, 3}}, {0x200, {header(0, 0xFFFFFF)}}},
         8 + (5 + 3 + 8) + 0, 0, 5, 3},
        {"empty, two words, empty",
         {{0x100, {header(0, 0x200)}}, {0x200, {header(2, 0x300), 7, 8}}, {0x300, {header(0, 0xFFFFFF)}}},
         8 + 8 + (5 + 2 + 8), 1, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walk w;
        // Lays a node out as the walker expects it: the header at the node's address and its words
        // at the following multiples of 4.
        for (const auto& [address, words] : c.nodes)
            for (size_t i = 0; i < words.size(); ++i)
                w.memory[address + 4 * static_cast<u32>(i)] = words[i];
        GpuLinkedList s;
        dma_gpu_ll_start(&s, 0x100, kGpuLlNodeLimit);
        // The default chunk of one cycle matters here, since a larger one would round the total
        // up.
        EXPECT_EQ(run_to_end(&s, &kOps, &w), c.cycles);
        EXPECT_EQ(w.completions, 1);
        EXPECT_EQ(w.last_abnormal, 0);
        EXPECT_EQ(s.rank, c.rank);
        EXPECT_EQ(s.words_total, c.words_total);
        EXPECT_EQ(w.emitted.size(), c.emitted);
    }
}

TEST(GpuLinkedListWalk, AnOrderingTableOfTenEmptyNodesReachesRankNine)
{
    Walk w;
    for (u32 i = 0; i < 10; ++i)
        w.memory[0x1000 + 4 * i] = header(0, i == 9 ? 0xFFFFFF : 0x1000 + 4 * (i + 1));
    // A primitive of 4 words linked in after slot 4 leaves the rank alone.
    w.memory[0x1010] = header(0, 0x2000);
    // 0x1014 is slot 5, so the walk leaves the table at slot 4 (0x1010), passes the primitive and
    // comes back to the next slot with no slot skipped.
    w.memory[0x2000] = header(4, 0x1014);
    GpuLinkedList s;
    dma_gpu_ll_start(&s, 0x1000, kGpuLlNodeLimit);
    run_to_end(&s, &kOps, &w, 3);
    // Ten empty nodes from a starting rank of -1 give 9; the primitive adds to nodes_walked but
    // not to the rank.
    EXPECT_EQ(s.rank, 9);
    EXPECT_EQ(s.nodes_walked, 11u);
    EXPECT_EQ(w.emitted.size(), 4u);
    ASSERT_EQ(w.begun.size(), 11u) << "every empty node and the primitive are announced";
    // Slots 0 to 4 take indexes 0 to 4, which puts the primitive at index 5.
    EXPECT_EQ(w.begun[5], std::make_pair(0x2000u, 4u));
}

TEST(GpuLinkedListWalk, OneStepPerAdvanceWhateverTheCycles)
{
    Walk w;
    for (u32 i = 0; i < 4; ++i)
        w.memory[0x100 + 4 * i] = header(0, i == 3 ? 0xFFFFFF : 0x100 + 4 * (i + 1));
    GpuLinkedList s;
    dma_gpu_ll_start(&s, 0x100, kGpuLlNodeLimit);
    // Five of the first eight cycles pass, so no header has been read and three are left.
    dma_gpu_ll_advance(&s, 5, &kOps, &w);
    EXPECT_EQ(s.nodes_walked, 0u);
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&s), 3u);
    // The three cycles left run out and one header is read; the other 997 are dropped and the next
    // countdown starts at its full 8.
    dma_gpu_ll_advance(&s, 1000, &kOps, &w);
    EXPECT_EQ(s.nodes_walked, 1u) << "one step, the spare cycles are not carried over";
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&s), 8u);
    dma_gpu_ll_advance(&s, 0, &kOps, &w);
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&s), 8u) << "0 cycles do nothing";
}

// A walk's plan foretells it: the cycles to the step that ends it (or to its n-th step), and
// every word its steps read named to the notes before; an advance through many steps leaves
// what a one-cycle advance after another leaves, at every point.
struct Chain {
    const char* what;
    std::map<u32, u32> memory;
    u32 start;
    // The number of nodes after which the walk is cut off; the looping chain sets it to 37 so that
    // it ends quickly, and its plan has to foresee that end as well.
    u32 limit;
};

std::vector<Chain> chains()
{
    std::vector<Chain> out = {
        {"one empty end node", {{0x100, header(0, 0xFFFFFF)}}, 0x100, kGpuLlNodeLimit},
        {"three words then the end", {{0x100, header(3, 0xFFFFFF)}, {0x104, 1}, {0x108, 2}, {0x10C, 3}}, 0x100,
         kGpuLlNodeLimit},
        {"empty, two words, empty",
         {{0x100, header(0, 0x200)}, {0x200, header(2, 0x300)}, {0x204, 7}, {0x208, 8}, {0x300, header(0, 0xFFFFFF)}},
         0x100, kGpuLlNodeLimit},
        {"a loop cut off at a small limit", {{0x400, header(1, 0x500)}, {0x404, 9}, {0x500, header(0, 0x400)}}, 0x400,
         37},
        {"words wrapping at the end of RAM", {{0x1FFFF8, header(3, 0xFFFFFF)}, {0x1FFFFC, 1}, {0x0, 2}, {0x4, 3}},
         0x1FFFF8, kGpuLlNodeLimit},
    };
    // An ordering table of 300 slots, a primitive of a slot's number of words after every
    // seventh.
    Chain table{"an ordering table", {}, 0x10000 + 4 * 299, kGpuLlNodeLimit};
    // Primitives are packed one after another from here, clear of the table, which ends below
    // 0x10000 + 4 * 300.
    u32 prim = 0x20000;
    for (u32 i = 0; i < 300; ++i) {
        // The table is linked downwards, as the start address at slot 299 requires: a slot points
        // at the one below it, and slot 0 carries the end marker.
        const u32 at = 0x10000 + 4 * i, next = i == 0 ? 0xFFFFFF : at - 4;
        if (i % 7 == 6) {
            // Varies the length from 1 to 13 words so that steps of different durations follow
            // each other: slot 6 gets 7 words, slot 13 gets 1.
            const u32 words = i % 13 + 1;
            table.memory[prim] = header(words, next);
            for (u32 k = 1; k <= words; ++k)
                table.memory[prim + 4 * k] = k;
            // The slot points at the primitive, whose own header already took over the slot's
            // link, so the chain stays whole.
            table.memory[at] = header(0, prim);
            // Steps over the header as well as the words: 7 words take 32 bytes, so the primitive
            // after the one at 0x20000 lies at 0x20020.
            prim += 4 * (words + 1);
        } else {
            table.memory[at] = header(0, next);
        }
    }
    out.push_back(table);
    return out;
}

// The words a walk reads, as its read operation is asked for them.
struct ReadingWalk : Walk {
    std::vector<u32> reads;
};
u32 noted_read(void* c, u32 address)
{
    // The context arrives both as a plain ReadingWalk pointer, from the plan, and through
    // run_to_end's Walk pointer. The casts here and in mem_read rely on the two being the same
    // address, so Walk has to stay the first base.
    static_cast<ReadingWalk*>(c)->reads.push_back(address);
    return mem_read(c, address);
}

TEST(GpuLinkedListWalk, APlanForetellsTheWalk)
{
    const GpuLinkedListOps ops = {mem_resolve, noted_read, mem_begin, mem_emit, mem_complete, nullptr, nullptr};
    for (const Chain& c : chains()) {
        SCOPED_TRACE(c.what);
        ReadingWalk w;
        w.memory = c.memory;
        GpuLinkedList s;
        dma_gpu_ll_start(&s, c.start, c.limit);
        // The plan's notes: the words it names.
        std::vector<u32> named;
        // Two callbacks share one list: the first takes a single address, the second a run of
        // words given by its first address and count. Returning true lets the plan go on.
        const GpuLlPlanNotes notes{
            [](void* n, u32 address) {
                static_cast<std::vector<u32>*>(n)->push_back(address);
                return true;
            },
            [](void* n, u32 first, u32 count) {
                // The run is spelled out word by word and wrapped the way mem_resolve does it:
                // three words from 0x1FFFFC are 0x1FFFFC, 0x0 and 0x4. Without the mask the
                // wrapping chain's reads would not be found among the named words.
                for (u32 i = 0; i < count; ++i)
                    static_cast<std::vector<u32>*>(n)->push_back((first + 4 * i) & 0x1FFFFC);
                return true;
            },
            &named};
        GpuLlPlan plan{};
        // The largest possible step count leaves the end of the walk as the only thing that stops
        // the plan.
        ASSERT_TRUE(dma_gpu_ll_plan(&s, &ops, &w, 0xFFFFFFFF, notes, &plan));
        EXPECT_TRUE(plan.ends);
        EXPECT_TRUE(w.emitted.empty() && w.begun.empty() && w.completions == 0) << "the plan sends and tells nothing";
        for (u32 address : w.reads)
            EXPECT_NE(std::find(named.begin(), named.end(), address), named.end()) << "the plan read a word it named";
        // From here on the list must hold the walk's own reads, not those the plan made.
        w.reads.clear();
        // Kept because run_to_end uses up the walker; the shorter plans below start again from
        // this copy.
        const GpuLinkedList before = s;
        const u64 cycles = run_to_end(&s, &ops, &w);
        EXPECT_EQ(plan.cycles, cycles) << "to the step that ends the walk";
        std::vector<u32> read = w.reads;
        std::sort(read.begin(), read.end());
        // std::includes counts repeats, so a header read many times in the looping chain would
        // otherwise have to be named as many times. Sorting and removing duplicates on both sides
        // compares plain sets, and the plan may name more than the walk reads.
        read.erase(std::unique(read.begin(), read.end()), read.end());
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        EXPECT_TRUE(std::includes(named.begin(), named.end(), read.begin(), read.end()))
            << "every word the walk read was named";

        // A plan of a few steps ends at the cycle of its last.
        for (u32 most : {1u, 2u, 5u, 40u}) {
            // A plan with room for all the steps would reach the end, and the checks below expect
            // one that stops short. The single empty node has one step, so it is skipped for all
            // four counts.
            if (most >= plan.steps)
                continue;
            GpuLinkedList part = before;
            GpuLlPlan few{};
            const GpuLlPlanNotes none{[](void*, u32) { return true; }, [](void*, u32, u32) { return true; },
                                      nullptr};
            ASSERT_TRUE(dma_gpu_ll_plan(&part, &ops, &w, most, none, &few));
            EXPECT_FALSE(few.ends);
            EXPECT_EQ(few.steps, most);
            // One cycle less than planned must leave exactly the last step undone, which proves
            // the planned cycle is neither early nor late. It also needs the plan to have left the
            // walker it was given unchanged.
            EXPECT_EQ(dma_gpu_ll_advance_through(&part, few.cycles - 1, &ops, &w), most - 1);
            EXPECT_EQ(dma_gpu_ll_advance_through(&part, 1, &ops, &w), 1u) << "its last step on its cycle";
        }
    }
    // A note that refuses a word gives the plan up; so does a walk not under way.
    Walk w;
    w.memory[0x100] = header(0, 0xFFFFFF);
    GpuLinkedList s;
    dma_gpu_ll_start(&s, 0x100, kGpuLlNodeLimit);
    // Only the single-address note refuses; the node has no words, so its header is the address
    // that meets the refusal.
    const GpuLlPlanNotes refusing{[](void*, u32) { return false; }, [](void*, u32, u32) { return true; }, nullptr};
    GpuLlPlan plan{};
    EXPECT_FALSE(dma_gpu_ll_plan(&s, &kOps, &w, 100, refusing, &plan));
    // After the cancel the walker is no longer active, so even notes that accept everything get no
    // plan.
    dma_gpu_ll_cancel(&s);
    const GpuLlPlanNotes any{[](void*, u32) { return true; }, [](void*, u32, u32) { return true; }, nullptr};
    EXPECT_FALSE(dma_gpu_ll_plan(&s, &kOps, &w, 100, any, &plan));
}

TEST(GpuLinkedListWalk, AnAdvanceThroughStepsLeavesWhatOneCycleAtATimeLeaves)
{
    for (const Chain& c : chains()) {
        for (u32 span : {1u, 3u, 8u, 13u, 100u, 5000u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", spans of " << span);
            Walk a, b;
            a.memory = b.memory = c.memory;
            GpuLinkedList sa, sb;
            dma_gpu_ll_start(&sa, c.start, c.limit);
            dma_gpu_ll_start(&sb, c.start, c.limit);
            for (u32 advances = 0; sa.active && advances < 100000; ++advances) {
                // Unlike dma_gpu_ll_advance, this carries spare cycles from one step into the
                // next: 100 cycles over empty nodes make 12 steps and leave 4 cycles counted off
                // the thirteenth.
                dma_gpu_ll_advance_through(&sa, span, &kOps, &a);
                for (u32 i = 0; i < span && sb.active; ++i)
                    dma_gpu_ll_advance(&sb, 1, &kOps, &b);
                // Compares the walkers byte for byte, countdown included, so a field added to the
                // state later is covered without a change here.
                ASSERT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0) << "after advance " << advances;
                ASSERT_EQ(a.emitted, b.emitted);
                ASSERT_EQ(a.begun, b.begun);
            }
            EXPECT_FALSE(sa.active);
            EXPECT_EQ(a.completions, 1);
            EXPECT_EQ(a.last_abnormal, b.last_abnormal);
        }
    }
}

TEST(GpuLinkedListWalk, AChainThatNeverEndsIsCutOffAtTheNodeLimit)
{
    struct Case {
        const char* what;
        std::map<u32, u32> memory;
        // The node the walker must still point at after the cut, in place of an end marker.
        u32 stops_at;
    };
    const Case cases[] = {
        {"a node pointing at itself", {{0x400, header(0, 0x400)}}, 0x400},
        {"two nodes pointing at each other", {{0x400, header(1, 0x500)}, {0x500, header(0, 0x400)}}, 0x400},
        {"a loop reached through RAM's wrap", {{0x1FFFFC, header(0, 0x200000)}, {0x0, header(0, 0x1FFFFC)}}, 0x1FFFFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walk w;
        w.memory = c.memory;
        GpuLinkedList s;
        // The map is ordered, so rbegin is the highest address. Only the wrapping case has
        // 0x1FFFFC there and starts from it; the other two start at 0x400.
        dma_gpu_ll_start(&s, c.memory.rbegin()->first == 0x1FFFFC ? 0x1FFFFC : 0x400, kGpuLlNodeLimit);
        // A chunk far longer than a node's countdown lets an advance make a step each time, which
        // keeps the number of advances down to the order of the node limit.
        u64 cycles = run_to_end(&s, &kOps, &w, 0xFFFF);
        EXPECT_FALSE(s.active);
        EXPECT_EQ(s.nodes_walked, kGpuLlNodeLimit);
        EXPECT_EQ(w.completions, 1);
        EXPECT_EQ(w.last_abnormal, 1);
        EXPECT_EQ(s.abnormal_end, 1);
        EXPECT_EQ(s.current_node, c.stops_at);
        // run_to_end counts 0xFFFF for an advance, so this allows two advances per node at most.
        EXPECT_LE(cycles, 2ull * 0xFFFF * kGpuLlNodeLimit) << "bounded";
    }
}

TEST(GpuLinkedListWalk, MissingOperationsAreSkipped)
{
    Walk w;
    w.memory[0x100] = header(2, 0xFFFFFF);
    w.memory[0x104] = 0xAA;
    w.memory[0x108] = 0xBB;

    GpuLinkedList s;
    GpuLinkedListOps no_read = kOps;
    no_read.read_word = nullptr;
    dma_gpu_ll_start(&s, 0x100, kGpuLlNodeLimit);
    // The 100 cycles offered are not counted off at all: the countdown stays at its starting 8,
    // and the same holds with no operations table.
    dma_gpu_ll_advance(&s, 100, &no_read, &w);
    EXPECT_TRUE(s.active) << "without a read operation nothing happens";
    EXPECT_EQ(s.countdown, 8u);
    dma_gpu_ll_advance(&s, 100, nullptr, &w);
    EXPECT_EQ(s.countdown, 8u);

    const GpuLinkedListOps only_read = {nullptr, mem_read, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Continues the walk left waiting above. Without a resolve operation the addresses are used as
    // they are, and without a begin operation the node's words count as accepted.
    run_to_end(&s, &only_read, &w);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.words_total, 3u) << "the words count as sent";
    EXPECT_TRUE(s.emitted);
    EXPECT_TRUE(w.emitted.empty());
    // With no completion operation the end shows only in active going false.
    EXPECT_EQ(w.completions, 0);
}

TEST(GpuLinkedListWalk, ANodeTheBeginOperationRefusesIsPassedWithoutItsWords)
{
    Walk w;
    // Makes mem_begin refuse the first node, which has two words, and accept the second, which has
    // one.
    w.skip_count = 2;
    w.memory[0x100] = header(2, 0x200);
    w.memory[0x200] = header(1, 0xFFFFFF);
    GpuLinkedList s;
    dma_gpu_ll_start(&s, 0x100, kGpuLlNodeLimit);
    run_to_end(&s, &kOps, &w);
    ASSERT_EQ(w.emitted.size(), 1u);
    EXPECT_EQ(w.emitted[0].first, 0x204u);
    // A refused node still counts in full: 1 + 2 for the first node and 1 + 1 for the second,
    // although only one word was emitted.
    EXPECT_EQ(s.words_total, 5u);
}

// Nodes' words handed over at once where the operations can read them as they lie: the
// same words at the same addresses in the same order, at the same times, as one by one,
// with the refused nodes, the skipped ones and the switch off going one by one.
struct SpanWalk : Walk {
    std::vector<u32> lying;             // the last words plain_words answered
    std::vector<u32> refused;           // plain_words answers null for these first addresses
    std::vector<std::pair<u32, u32>> spans;  // (first address, count) emitted at once
};
const u32* span_plain(void* c, u32 address, u32 count)
{
    SpanWalk* w = static_cast<SpanWalk*>(c);
    // The test looks at the first word's address, not the header's, so refusing the node at 0x300
    // takes 0x304.
    if (std::find(w->refused.begin(), w->refused.end(), address) != w->refused.end())
        return nullptr;
    w->lying.clear();
    for (u32 i = 0; i < count; ++i)
        w->lying.push_back(mem_read(c, address + 4 * i));
    // The pointer leads into lying and holds only until the next call refills it, so the walker
    // has to hand the words over before it asks again.
    return w->lying.data();
}
void span_emit(void* c, u32 address, const u32* words, u32 count)
{
    SpanWalk* w = static_cast<SpanWalk*>(c);
    // The span is noted once for counting and then unrolled into the same (address, word) pairs
    // mem_emit records, which makes the two walks' lists directly comparable.
    w->spans.emplace_back(address, count);
    for (u32 i = 0; i < count; ++i)
        w->emitted.emplace_back(address + 4 * i, words[i]);
}
const GpuLinkedListOps kSpanOps = {mem_resolve, mem_read, mem_begin, mem_emit, mem_complete, span_plain, span_emit};

TEST(GpuLinkedListWalk, WordsGoOverAtOnceWhereTheyLiePlainlyAndLeaveWhatOneByOneLeaves)
{
    struct Case {
        const char* what;
        std::vector<u32> refused;
        int skip_count;
        bool on;
        size_t spans;
    };
    // Four of the five nodes have words, and the empty one makes no span. Refusing 0x304, or
    // having the begin operation refuse the one-word node, takes away one span each, which leaves
    // three.
    const Case cases[] = {
        {"every node at once", {}, -1, true, 4},
        {"a refused node one by one", {0x304}, -1, true, 3},
        {"a node the begin operation refuses", {}, 1, true, 3},
        {"the switch off", {}, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<u32, u32> memory;
        const std::vector<std::pair<u32, std::vector<u32>>> nodes = {
            {0x100, {header(3, 0x200), 0x28000000, 0x00100010, 0x00200020}},
            {0x200, {header(0, 0x300)}},
            {0x300, {header(12, 0x400), 0xA0000000, 0x00000000, 0x00040005, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
            {0x400, {header(1, 0x500), 0xE1000123}},
            {0x500, {header(2, 0xFFFFFF), 0x60FF0000, 0x00050005}},
        };
        for (const auto& [address, words] : nodes)
            for (size_t i = 0; i < words.size(); ++i)
                memory[address + 4 * static_cast<u32>(i)] = words[i];
        Walk alone;
        alone.memory = memory;
        alone.skip_count = c.skip_count;
        SpanWalk spanned;
        spanned.memory = memory;
        spanned.skip_count = c.skip_count;
        spanned.refused = c.refused;
        GpuLinkedList a, b;
        dma_gpu_ll_start(&a, 0x100, kGpuLlNodeLimit);
        dma_gpu_ll_start(&b, 0x100, kGpuLlNodeLimit);
        // kOps has neither of the two span operations, so this walk sends its words one by one and
        // serves as the reference.
        const u64 cycles = run_to_end(&a, &kOps, &alone);
        g_gpu_word_spans_enabled = c.on ? 1 : 0;
        // The counter runs on across walks, so only the difference belongs to this one. With all
        // four nodes going at once it is 3 + 12 + 1 + 2 = 18.
        const u64 before = g_gpu_word_span_words;
        EXPECT_EQ(run_to_end(&b, &kSpanOps, &spanned), cycles);
        const u64 counted = g_gpu_word_span_words - before;
        // The switch is global; it goes back on before the checks so that later cases and tests do
        // not inherit the off setting.
        g_gpu_word_spans_enabled = 1;
        EXPECT_EQ(spanned.emitted, alone.emitted);
        EXPECT_EQ(spanned.begun, alone.begun);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "the walker's state";
        EXPECT_EQ(spanned.completions, 1);
        ASSERT_EQ(spanned.spans.size(), c.spans);
        u64 words = 0;
        for (const auto& [address, count] : spanned.spans)
            words += count;
        EXPECT_EQ(counted, words);
        // With the switch off spans is empty and has no first element. In the other cases the node
        // at 0x100 goes at once, so its three words at 0x104 come first.
        if (c.on) {
            EXPECT_EQ(spanned.spans[0], std::make_pair(0x104u, 3u));
        }
    }
}

// ---- The walk as channel 2 runs it ----

class GpuLinkedListChannel : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChGpu));
        // Completion shows as 0x84840000 when this register is read back, while a cancelled walk
        // leaves it as written here; the tests below tell the two apart that way.
        psx_write_word(kDmaDicrAddress, 0x00840000);
        i_mask = 1u << kIrqLineDma;
    }
    void start(u32 madr)
    {
        // The address has to be in place first, because the control write that follows starts the
        // walk from it.
        psx_write_word(kDmaBase + 0x20, madr);
        psx_write_word(kDmaBase + 0x28, kChcrStart | kChcrFromRam | (kSyncLinkedList << kChcrSyncShift));
    }
    bool busy() { return (psx_read_word(kDmaBase + 0x28) & kChcrStart) != 0; }
    // The headers read, as whatever looks at the walker outside its registers sees them.
    u32 walked()
    {
        // The walk may lag behind the clock between accesses that could see it, and reading the
        // struct directly is not such an access. Without catching up first the count could be too
        // low.
        psx_devices_catch_up();
        return g_dma.gpu_linked_list.nodes_walked;
    }
};

TEST_F(GpuLinkedListChannel, AnEmptyEndNodeCompletesEightCyclesAfterTheStart)
{
    psx_write_word(0x80008000, 0x00FFFFFF);
    start(0x80008000);
    EXPECT_EQ(rig::state.gpu.ws_begins, 1);
    ASSERT_EQ(rig::state.gpu.ws_prepasses.size(), 1u);
    EXPECT_EQ(rig::state.gpu.ws_prepasses[0], 0x8000u) << "the resolved start";
    // Seven cycles and then one pin the completion to the eighth cycle exactly.
    rig::run_cycles(7);
    EXPECT_TRUE(busy());
    rig::run_cycles(1);
    EXPECT_FALSE(busy());
    EXPECT_EQ(psx_read_word(kDmaBase + 0x20), 0xFFFFFFu);
    EXPECT_EQ(g_dma.gpu_linked_list.rank, 0);
    EXPECT_EQ(rig::state.gpu.ws_ends, 1);
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x84840000u);
    EXPECT_TRUE(i_stat & (1u << kIrqLineDma));
}

TEST_F(GpuLinkedListChannel, PrimitiveWordsReachTheGpuInChainOrder)
{
    psx_write_word(0x8000, header(0, 0x8100));
    psx_write_word(0x8100, header(2, 0x8004));
    psx_write_word(0x8104, 0x28000000);
    psx_write_word(0x8108, 0x00100010);
    psx_write_word(0x8004, header(0, 0xFFFFFF));
    start(0x8000);
    // The last header is an empty end node, so the walk is over as soon as it is read, after 31
    // cycles.
    rig::run_cycles(8 + 8 + (5 + 2 + 8));
    EXPECT_FALSE(busy());
    auto gp0 = doubles::calls_of("gpu_write_gp0");
    ASSERT_EQ(gp0.size(), 2u);
    EXPECT_EQ(gp0[0].a, 0x28000000u);
    EXPECT_EQ(gp0[1].a, 0x00100010u);
    // The source address is given before the words one at a time, so the second call names the
    // second word, at 0x8100 + 8.
    EXPECT_EQ(doubles::calls_of("gpu_set_gp0_source")[1].a, 0x8108u);
    const std::vector<std::pair<u32, u32>> nodes = {{0x8000, 0}, {0x8100, 2}, {0x8004, 0}};
    EXPECT_EQ(rig::state.gpu.nodes, nodes);
}

TEST_F(GpuLinkedListChannel, ALoopingChainEndsAbnormallyWithMadrAtTheNodeAndTheMachineGoesOn)
{
    psx_write_word(0x9000, header(0, 0x9000));
    start(0x9000);
    // One node's time more than the limit needs, so the cut has surely happened by then.
    rig::run_cycles(8ull * (kGpuLlNodeLimit + 1));
    EXPECT_FALSE(busy());
    // A normal end leaves the end marker 0xFFFFFF here; a walk cut off leaves the node it stopped
    // at.
    EXPECT_EQ(psx_read_word(kDmaBase + 0x20), 0x9000u);
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x84840000u) << "flag and interrupt as for a normal end";
}

TEST_F(GpuLinkedListChannel, ALoopingChainIsLogged)
{
    // The message is logged once per process: a fresh process (the test binary run again
    // for this test alone) sees it whatever ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child process runs this test from its beginning, so it makes
    // this store for itself.
    psx_write_word(0x9000, header(0, 0x9000));
    // The child exits with 0 only if the channel has gone idle, so this checks the end of the walk
    // as well as the text on its error output.
    EXPECT_EXIT(
        {
            start(0x9000);
            rig::run_cycles(8ull * (kGpuLlNodeLimit + 1));
            std::exit(busy() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "without an end marker");
}

TEST_F(GpuLinkedListChannel, TheWalkPausesWhileTheChannelIsDisabledAndACancelEndsIt)
{
    for (u32 i = 0; i < 4; ++i)
        psx_write_word(0x8000 + 4 * i, header(0, i == 3 ? 0xFFFFFF : 0x8000 + 4 * (i + 1)));
    start(0x8000);
    rig::run_cycles(8);
    EXPECT_EQ(walked(), 1u);
    // Writes the value without channel 2's enable bit. The start bit stays set, so the walk is
    // held rather than ended.
    psx_write_word(kDmaDpcrAddress, kDmaDpcrReset);
    rig::run_cycles(100);
    EXPECT_EQ(walked(), 1u) << "paused";
    psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChGpu));
    // Eight cycles after the channel is enabled again the second header is read: the 100 cycles in
    // between counted for nothing.
    rig::run_cycles(8);
    EXPECT_EQ(walked(), 2u);

    psx_write_word(kDmaBase + 0x28, 0);  // cancel
    EXPECT_FALSE(g_dma.gpu_linked_list.active);
    EXPECT_EQ(rig::state.gpu.ws_ends, 1);
    // Far more than the 16 cycles the two remaining nodes would have needed, so a walk that had
    // survived the cancel would have completed and changed DICR.
    rig::run_cycles(100);
    EXPECT_EQ(psx_read_word(kDmaDicrAddress), 0x00840000u) << "no completion";
}

// The wide-sprite switch: with it on, a large packet near the back of the table whose
// vertices reach x >= 280 is left out. Without it, every node's words are sent.
u32 build_table_with_wide_sprite(u32 sprite_rank, i32 x)
{
    // Empty nodes 0 .. sprite_rank, the sprite after the last of them, then the end.
    u32 base = 0x10000;
    // The bound is inclusive: sprite_rank + 1 empty nodes bring the rank, which starts at -1, to
    // sprite_rank when the sprite is reached.
    for (u32 i = 0; i <= sprite_rank; ++i)
        psx_write_word(base + 4 * i, header(0, i == sprite_rank ? 0x20000 : base + 4 * (i + 1)));
    // Keeps x as an 11-bit value, so -300 becomes 0x6D4. Read without its sign that would be 1748
    // and pass for wide, which the case with -300 guards against.
    u32 xw = static_cast<u32>(x) & 0x7FF;
    // The command word, then the vertex words the switch looks at: command + 4, + 12, + 20.
    const u32 sprite[] = {header(9, 0xFFFFFF), 0x36808080, xw, 0, xw, 0, xw, 0, 0, 0};
    for (u32 i = 0; i < 10; ++i)
        psx_write_word(0x20000 + 4 * i, sprite[i]);
    return base;
}

size_t sprite_words_after_walk(u32 rank, i32 x)
{
    // The count returned must cover this walk alone, since the function is called several times in
    // one process.
    doubles::calls.clear();
    u32 base = build_table_with_wide_sprite(rank, x);
    psx_write_word(kDmaBase + 0x20, base);
    psx_write_word(kDmaBase + 0x28, kChcrStart | kChcrFromRam | (kSyncLinkedList << kChcrSyncShift));
    // rank + 1 empty nodes and the sprite's header take 8 cycles each, its nine words 5 + 9, and 8
    // are to spare. For rank 1600 the walk ends at 12830 and the run lasts 12838.
    rig::run_cycles(8ull * (rank + 2) + 5 + 9 + 8);
    return doubles::count("gpu_write_gp0");
}

TEST_F(GpuLinkedListChannel, WithTheWideSpriteSwitchOffEveryNodeIsSent)
{
    EXPECT_EQ(sprite_words_after_walk(1600, 300), 9u);
}

TEST_F(GpuLinkedListChannel, WithTheWideSpriteSwitchOnOnlyWideSpritesInTheBackRanksAreLeftOut)
{
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_VQ_OT_OPAQUE_LAST", "1", 1);  // the older name, read when the new one is unset
        struct Case {
            // The cases sit on both edges of the range: ranks 1600 and 2099 lose the sprite, 1599
            // and 2100 keep it.
            u32 rank;
            // The edge in x is tested the same way: 280 is left out and 279 is sent.
            i32 x;
            size_t words;
        };
        for (const Case& c : {Case{1600, 300, 0}, Case{2099, 280, 0}, Case{1600, 279, 9}, Case{1599, 300, 9},
                              Case{2100, 300, 9}, Case{1700, -300, 9}}) {
            rig::fresh_machine();
            // The fresh machine no longer has the register settings made in SetUp, so the channel
            // has to be enabled again or the walk would stay paused.
            psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChGpu));
            size_t got = sprite_words_after_walk(c.rank, c.x);
            fresh_check(got == c.words, "rank " + std::to_string(c.rank) + " x " + std::to_string(c.x) +
                                            ": expected " + std::to_string(c.words) + " words, got " +
                                            std::to_string(got));
        }
    });
}

} // namespace
