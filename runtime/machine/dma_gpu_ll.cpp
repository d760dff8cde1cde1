/*
 * Entry points of the list walker: they set up, check or clear the walk's state and leave the
 * stepping to the shared inline steps.
 */
#include "runtime/machine/dma_gpu_ll.h"

#include <cstring>

#include "runtime/machine/dma_gpu_ll_steps.h"

using namespace gpu_ll_steps;

i32 g_gpu_word_spans_enabled = 1;
u64 g_gpu_word_span_words = 0;

void dma_gpu_ll_start(GpuLinkedList* state, u32 address, u32 limit)
{
    std::memset(state, 0, sizeof *state);
    state->active = 1;
    state->phase = kGpuLlHeader;
    state->start_address = address;
    state->current_node = address;
    state->countdown = kGpuLlHeaderCycles;
    state->node_limit = limit;
    // The first empty node turns -1 into rank 0.
    state->rank = -1;
}

void dma_gpu_ll_advance(GpuLinkedList* state, u32 cycles, const GpuLinkedListOps* ops, void* context)
{
    // Zero cycles must not step, since a countdown of 0 would otherwise fire with no time passed.
    if (!state->active || cycles == 0 || ops == nullptr || ops->read_word == nullptr)
        return;
    advance_checked(state, cycles, ops, context);
}

// With 30 cycles on a new walk, a 3-word node then an empty one, neither last, step at 8, 13 and
// 24, leaving a countdown of 2.
u32 dma_gpu_ll_advance_through(GpuLinkedList* state, u32 cycles, const GpuLinkedListOps* ops, void* context)
{
    return advance_through(state, cycles, ops, context);
}

bool dma_gpu_ll_plan(const GpuLinkedList* state, const GpuLinkedListOps* ops, void* context, u32 most_steps,
                     const GpuLlPlanNotes& notes, GpuLlPlan* out)
{
    if (ops == nullptr || ops->read_word == nullptr)
        return false;
    // Both notes are called without a null test.
    return dma_gpu_ll_plan_with(
        *state, most_steps, [&](u32 address) { return resolve(ops, context, address); },
        [&](u32 address) { return ops->read_word(context, address); },
        [&](u32 address) { return notes.header(notes.notes, address); },
        [&](u32 first, u32 count) { return notes.words(notes.notes, first, count); }, out);
}

// The complete operation is not called.
void dma_gpu_ll_cancel(GpuLinkedList* state)
{
    std::memset(state, 0, sizeof *state);
}

u32 dma_gpu_ll_cycles_to_event(const GpuLinkedList* state)
{
    if (!state->active)
        return 0xFFFFFFFF;
    return state->countdown == 0 ? 1 : state->countdown;
}
