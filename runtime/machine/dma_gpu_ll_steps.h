// The list walker's steps, inline: the walker's own calls take them with the operations as
// they are handed over, and the DMA's channel 2 takes them with its own operations known where
// it calls, so that their calls are direct and their tests of missing operations fall away.
// The same steps either way.
#pragma once

#include "runtime/machine/dma_gpu_ll.h"
#include "runtime/platform/log.h"

namespace gpu_ll_steps {

[[gnu::always_inline]] inline u32 resolve(const GpuLinkedListOps* ops, void* context, u32 address)
{
    return ops->resolve_address ? ops->resolve_address(context, address) : address;
}

[[gnu::always_inline]] inline bool begin_node(const GpuLinkedListOps* ops, void* context, u32 node, u32 count)
{
    return ops->begin_node ? ops->begin_node(context, node, count) != 0 : true;
}

inline void finish(GpuLinkedList* s, const GpuLinkedListOps* ops, void* context, bool abnormal)
{
    s->active = 0;
    s->phase = kGpuLlIdle;
    if (ops->complete)
        ops->complete(context, abnormal ? 1 : 0);
}

inline void cut_off(GpuLinkedList* s, const GpuLinkedListOps* ops, void* context)
{
    s->abnormal_end = 1;
    finish(s, ops, context, true);
}

[[gnu::always_inline]] inline void step_header(GpuLinkedList* s, const GpuLinkedListOps* ops, void* context)
{
    if (s->nodes_walked >= s->node_limit) {
        // A chain that never reaches the end marker (a loop, or an ordering table damaged
        // on disc): the node limit ends it, and the guest sees an ordinary completion.
        PSX_LOG_ERROR_ONCE("GPU linked-list DMA from 0x%06X passed %u nodes without an end marker (last 0x%06X); "
                           "transfer cut off",
                           s->start_address, s->node_limit, s->current_node);
        cut_off(s, ops, context);
        return;
    }
    s->current_node = resolve(ops, context, s->current_node);
    u32 header = ops->read_word(context, s->current_node);
    s->nodes_walked += 1;
    s->words_total += 1;
    s->next_node = header & kGpuLlEndMarker;
    s->word_count = header >> 24;
    if (s->word_count > 0) {
        s->phase = kGpuLlWords;
        s->emitted = 1;
        s->countdown = kGpuLlWordsLeadCycles;
        return;
    }
    s->rank = s->rank == -1 ? 0 : s->rank + 1;
    s->emitted = begin_node(ops, context, s->current_node, 0) ? 1 : 0;
    if (s->next_node == kGpuLlEndMarker) {
        s->countdown = 0;
        finish(s, ops, context, s->abnormal_end != 0);
        return;
    }
    s->current_node = resolve(ops, context, s->next_node);
    s->countdown = kGpuLlHeaderCycles;
}

[[gnu::always_inline]] inline void step_words(GpuLinkedList* s, const GpuLinkedListOps* ops, void* context)
{
    u32 a = resolve(ops, context, s->current_node + 4);
    if (!begin_node(ops, context, s->current_node, s->word_count)) {
        s->emitted = 0;
    } else {
        s->emitted = 1;
        const u32* plain = g_gpu_word_spans_enabled != 0 && ops->plain_words && ops->emit_words
                               ? ops->plain_words(context, a, s->word_count)
                               : nullptr;
        if (plain != nullptr) {
            ops->emit_words(context, a, plain, s->word_count);
            g_gpu_word_span_words += s->word_count;
        } else {
            for (u32 i = 0; i < s->word_count; ++i) {
                u32 w = ops->read_word(context, a);
                if (ops->emit_word)
                    ops->emit_word(context, a, w);
                a = resolve(ops, context, a + 4);
            }
        }
    }
    s->words_total += s->word_count;
    if (s->next_node == kGpuLlEndMarker) {
        s->phase = kGpuLlFinish;
        s->countdown = s->word_count;
    } else {
        s->phase = kGpuLlHeader;
        s->current_node = resolve(ops, context, s->next_node);
        s->countdown = s->word_count + kGpuLlHeaderCycles;
    }
}

// dma_gpu_ll_advance past its checks: the walk active, cycles not 0, ops with read_word.
[[gnu::always_inline]] inline void advance_checked(GpuLinkedList* state, u32 cycles, const GpuLinkedListOps* ops,
                                                   void* context)
{
    if (cycles < state->countdown) {
        state->countdown -= cycles;
        return;
    }
    state->countdown = 0;
    switch (state->phase) {
    case kGpuLlHeader:
        step_header(state, ops, context);
        break;
    case kGpuLlWords:
        step_words(state, ops, context);
        break;
    case kGpuLlFinish:
        finish(state, ops, context, state->abnormal_end != 0);
        break;
    default:
        cut_off(state, ops, context);
        break;
    }
}

// dma_gpu_ll_advance_through's steps.
[[gnu::always_inline]] inline u32 advance_through(GpuLinkedList* state, u32 cycles, const GpuLinkedListOps* ops,
                                                  void* context)
{
    u32 steps = 0;
    while (state->active && cycles != 0 && ops != nullptr && ops->read_word != nullptr) {
        const u32 to_step = state->countdown == 0 ? 1 : state->countdown;
        if (cycles < to_step) {
            state->countdown -= cycles;
            break;
        }
        advance_checked(state, to_step, ops, context);
        cycles -= to_step;
        ++steps;
    }
    return steps;
}

} // namespace gpu_ll_steps
