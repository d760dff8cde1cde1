// The GPU linked-list walker: DMA channel 2 in sync mode 2 sends the GPU a chain of packets
// in RAM. Each node starts with a header whose low 24 bits address the next node and whose
// high 8 bits count the command words that follow; 0xFFFFFF ends the chain. The walker
// follows a chain over guest time, one node per step, so a guest polling the channel sees
// it busy for a plausible time and the GPU receives the words in chain order. It counts the
// empty nodes it passes (the ordering-table rank).
//
// The walk knows nothing of the bus or the GPU: it runs against a table of five
// operations, and two more that hand over a node's words at once. The DMA controller
// (dma.h) starts, advances, cancels and saves it.
//
// Timing: 8 cycles before the first header, 8 per empty node, 5 + n + 8 per node of n words
// (5 + n for the last one, after which the walk finishes).
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr u32 kGpuLlEndMarker = 0xFFFFFF;
inline constexpr u32 kGpuLlNodeLimit = 0x40000;  // headers a channel-2 walk may read
inline constexpr u32 kGpuLlHeaderCycles = 8;
inline constexpr u32 kGpuLlWordsLeadCycles = 5;

enum GpuLlPhase : u8 {
    kGpuLlIdle = 0,
    kGpuLlHeader = 1,  // read the next header
    kGpuLlWords = 2,   // send the current node's words
    kGpuLlFinish = 3,
};

// The walker state; these 40 bytes, in this order, are its part of DMA snapshot section 12.
struct GpuLinkedList {
    u8 active;
    u8 phase;
    u8 emitted;        // whether the current node's words go to the GPU
    u8 abnormal_end;   // the walk was cut off (node limit, bad phase)
    u32 start_address;
    u32 current_node;
    u32 next_node;
    u32 word_count;
    u32 countdown;     // guest cycles until the next step
    u32 nodes_walked;
    u32 node_limit;
    u32 words_total;   // header words plus command words passed
    i32 rank;          // -1 until the first empty node, then empty nodes passed minus one
};
static_assert(sizeof(GpuLinkedList) == 40);

// Each operation takes the opaque context first. A missing resolve, begin-node, emit or
// complete operation is skipped (addresses stay as they are, every node counts as sent,
// words are not delivered); without a read operation the walker does nothing.
//
// A node's words may go over at once instead: where plain_words answers the `count` words
// from `address` on as they lie (each word's address the one before's plus 4, and each read
// of them the word there, with nothing else to it), emit_words takes them, reading each as
// it comes; it must leave what emitting them one by one would. Without the two, or while
// plain_words answers null, or with g_gpu_word_spans_enabled off, words go one by one.
struct GpuLinkedListOps {
    u32 (*resolve_address)(void* context, u32 address);
    u32 (*read_word)(void* context, u32 address);
    int (*begin_node)(void* context, u32 node, u32 count);  // 0: skip the node's words
    void (*emit_word)(void* context, u32 address, u32 word);
    void (*complete)(void* context, int abnormal);
    const u32* (*plain_words)(void* context, u32 address, u32 count);
    void (*emit_words)(void* context, u32 address, const u32* words, u32 count);
};

// Off (0): every word is read and emitted alone, and the block DMA's words go to the GPU
// alone too. The count: words that went over in spans, either way.
extern i32 g_gpu_word_spans_enabled;
extern u64 g_gpu_word_span_words;

void dma_gpu_ll_start(GpuLinkedList* state, u32 address, u32 limit);
// One step at most per call; cycles beyond the countdown are not carried over.
void dma_gpu_ll_advance(GpuLinkedList* state, u32 cycles, const GpuLinkedListOps* ops, void* context);
// Every step that falls within `cycles`, each at its own cycle, as one advance a step long after
// another would make them, until the walk ends (cycles after its end are dropped); the rest lowers
// the countdown. For a walk whose steps nobody looks at one by one. Gives the steps made.
u32 dma_gpu_ll_advance_through(GpuLinkedList* state, u32 cycles, const GpuLinkedListOps* ops, void* context);

// Where the walk's next steps go while the words they read stay as they are: the cycles from
// now to the step that ends it (`ends`) or, when that lies more than `most_steps` steps away,
// to the last of those (`ends` false), found by reading the headers as the steps would, with
// nothing sent and nothing told.
struct GpuLlPlan {
    u32 cycles;
    u32 steps;
    bool ends;
};
// The plan over the walk's own pacing, with `resolve(address)` and `read(address)` as the
// operations would answer, and every word the steps read named first: `header(address)` for
// each header, `words(first, count)` for each node's words as a run from its first (a word's
// address the one before's plus 4, resolved). A note that answers false gives up the plan
// (false); so does a walk that is not under way.
template <class Resolve, class Read, class Header, class Words>
bool dma_gpu_ll_plan_with(const GpuLinkedList& state, u32 most_steps, Resolve&& resolve, Read&& read,
                          Header&& header, Words&& words, GpuLlPlan* out)
{
    if (!state.active || most_steps == 0)
        return false;
    // The steps' pacing alone, on copies: what they read, and the waits between them.
    u8 phase = state.phase;
    u32 current = state.current_node, next = state.next_node, count = state.word_count;
    u32 countdown = state.countdown, walked = state.nodes_walked;
    u64 cycles = 0;
    for (u32 step = 1;; ++step) {
        cycles += countdown == 0 ? 1 : countdown;
        bool ends = false;
        if (phase == kGpuLlHeader) {
            if (walked >= state.node_limit) {
                ends = true;
            } else {
                current = resolve(current);
                if (!header(current))
                    return false;
                const u32 h = read(current);
                ++walked;
                next = h & kGpuLlEndMarker;
                count = h >> 24;
                if (count > 0) {
                    phase = kGpuLlWords;
                    countdown = kGpuLlWordsLeadCycles;
                } else if (next == kGpuLlEndMarker) {
                    ends = true;
                } else {
                    current = resolve(next);
                    countdown = kGpuLlHeaderCycles;
                }
            }
        } else if (phase == kGpuLlWords) {
            // The words, and whatever the node's notice reads of them, lie in the run.
            if (!words(resolve(current + 4), count))
                return false;
            if (next == kGpuLlEndMarker) {
                phase = kGpuLlFinish;
                countdown = count;
            } else {
                phase = kGpuLlHeader;
                current = resolve(next);
                countdown = count + kGpuLlHeaderCycles;
            }
        } else {
            ends = true;  // the finish, or a phase that cuts the walk off
        }
        if (ends || step >= most_steps) {
            *out = GpuLlPlan{static_cast<u32>(cycles), step, ends};
            return true;
        }
    }
}
// The same over a table of operations (a missing resolve leaves addresses as they are;
// without a read there is no plan) and two notes.
struct GpuLlPlanNotes {
    bool (*header)(void* notes, u32 address);
    bool (*words)(void* notes, u32 first, u32 count);
    void* notes;
};
bool dma_gpu_ll_plan(const GpuLinkedList* state, const GpuLinkedListOps* ops, void* context, u32 most_steps,
                     const GpuLlPlanNotes& notes, GpuLlPlan* out);

void dma_gpu_ll_cancel(GpuLinkedList* state);
// 0xFFFFFFFF when inactive, else the countdown (1 when it is 0).
u32 dma_gpu_ll_cycles_to_event(const GpuLinkedList* state);
