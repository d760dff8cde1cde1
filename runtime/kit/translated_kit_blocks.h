// The translated-routine kit (routines include runtime/kit/translated_kit.h): a body's
// block starts (ROUTINE_BEGIN, RESUME, LABEL, NOT_TAKEN, PART, ALIAS_ENTRY, ROUTINE_END)
// and the block ends every transfer makes.
#pragma once

#include "runtime/kit/translated_kit_declare.h"

// ---- The body ----
// Positions: every operation takes the next of its block (a run of n takes n), counted from
// the counter value its block start took.
#define KIT_POS_ (__COUNTER__ - kit_base_ - 1)
#define KIT_AT_ ::kit::at(kit_blk_.start, kit_blk_.fetches_first, KIT_POS_)

#define KIT_BODY_PROLOGUE_                                                                                     \
    u32 kit_masks_[::kit::kRunMasksMost];                                                                      \
    ::kit::Kit<Decl::flavor> k(ctx, kit_masks_);                                                               \
    [[maybe_unused]] u32* const r = ctx->gpr;                                                                  \
    [[maybe_unused]] constexpr int kit_a_block_has_one_transfer_ = 0;                                                        \
    [[maybe_unused]] constexpr int kit_delay_out_ = 0;                                                         \
    if constexpr (Decl::parts > 1) {                                                                           \
        if (kit_at_ >= ::kit::kForeignCases)                                                                   \
            __builtin_unreachable();                                                                           \
    }

// A block opens: in its own part its code, in another a hand-over to that part (only
// blocks with rows are reached so; the entry is key 0).
#define KIT_OPEN_(a, entry)                                                                                    \
    {                                                                                                          \
        static constexpr ::kit::BlockInfo kit_blk_ = ::kit::block_of<Decl>(a);                                 \
        if constexpr (kit_blk_.part != kit_part_) {                                                            \
            return static_cast<kit_ret_>(::kit::cv64(kit_blk_.hand_over));                                    \
        } else {                                                                                               \
            constexpr int kit_base_ = __COUNTER__;                                                             \
            static constinit PsxKeptBlock kit_kept_{nullptr, 0, ::kKeptAsk, 0, kit_blk_.start, kit_blk_.length,  \
                                                    kit_blk_.fetches_first};                                   \
            k.block(::kit::cv(kit_blk_.start), ::kit::cv(kit_blk_.length), entry, &kit_kept_);                                             \
            KIT_SLICED_

// A game block the precise slicer takes: the routine leaves at once (the test written in the
// body, so that the slicer's answer joins no other way through the block start).
#define KIT_SLICED_                                                                                            \
    if constexpr (Decl::flavor == ::kit::Flavor::Game) {                                                       \
        if (g_psx_precise_slice != 0) [[unlikely]] {                                                           \
            if (psx_kit_slice_block(ctx, ::kit::cv(kit_blk_.start), ::kit::cv(kit_blk_.length)))              \
                return static_cast<kit_ret_>(::kit::kPartLeft);                                                \
        }                                                                                                      \
    }

// The block before a start at a ends: the checks on it, and where it falls through (or its
// branch is not taken) the interrupt check at a.
#define KIT_CLOSE_(a)                                                                                          \
    static_assert(::kit::block_follows(kit_a_block_has_one_transfer_, KIT_POS_, kit_blk_.length, kit_blk_.end,                      \
                                       ::kit::block_of<Decl>(a), Decl::successor(kit_blk_.end)));              \
    if constexpr (::kit::end_kind(kit_a_block_has_one_transfer_) != ::kit::End::Always)                                             \
        KIT_CHECK_AT_(a);                                                                                      \
    }                                                                                                          \
    }

#define ROUTINE_BEGIN                                                                                          \
    KIT_BODY_PROLOGUE_                                                                                         \
    switch (::kit::body_key<Decl, kit_direct_>(ctx, kit_at_)) {                                                \
    default:                                                                                                   \
    kit_at_ENTRY:                                                                                              \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(Decl::entry, true)

#define ALIAS_BODY_BEGIN                                                                                       \
    KIT_BODY_PROLOGUE_                                                                                         \
    switch (::kit::enter_alias<Decl>(ctx, entry)) {                                                            \
    default:                                                                                                   \
    kit_at_ENTRY:                                                                                              \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(Decl::entry, false)

#define KIT_DECLARED_(a, kind, message) static_assert(Decl::starts.has(a, ::kit::StartKind::kind), message);

// A declared block start of a kind: the block before it closes, and a label for branches
// and jumps opens the next; a start with a dispatch row is also a case of the pc-slot switch.
#define KIT_START_(a, kind, message)                                                                           \
    KIT_DECLARED_(a, kind, message)                                                                            \
    KIT_CLOSE_(a)                                                                                              \
    kit_at_##a:                                                                                                \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(a, false)
#define KIT_CASE_START_(a, case_value_, kind, message)                                                         \
    KIT_DECLARED_(a, kind, message)                                                                            \
    KIT_CLOSE_(a)                                                                                              \
    [[fallthrough]];                                                                                           \
    case case_value_:                                                                                          \
    kit_at_##a:                                                                                                \
        __attribute__((unused));                                                                               \
        KIT_OPEN_(a, false)

// A resume point: a case of the pc-slot switch and a label for branches and jumps.
#define RESUME(a)                                                                                              \
    KIT_CASE_START_(a, ::kit::case_value(::kit::block_of<Decl>(a), kit_part_), Resume,                         \
                    "RESUME(" #a ") is not among the routine's declared resume points")

// A resume point at which the body goes on in its next part (declared part_at(a)).
#define PART(a)                                                                                                \
    KIT_CASE_START_(a, ::kit::case_value(::kit::block_of<Decl>(a), kit_part_), Part,                           \
                    "PART(" #a ") is not among the routine's declared parts (part_at)")

// A branch target that is no resume point (declared label(a)).
#define LABEL(a) KIT_START_(a, Label, "LABEL(" #a ") is not among the routine's declared labels")

// Where a conditional branch goes on when not taken, when nothing else starts a block there
// (declared not_taken(a)).
#define NOT_TAKEN(a)                                                                                           \
    KIT_START_(a, NotTaken, "NOT_TAKEN(" #a ") is not among the routine's declared not_taken starts")

// Another entry of an alias body.
#define ALIAS_ENTRY(a) KIT_CASE_START_(a, a, Entry, "ALIAS_ENTRY(" #a ") is not among the body's entries")

#define ROUTINE_END                                                                                            \
    static_assert(::kit::last_block(kit_a_block_has_one_transfer_, KIT_POS_, Decl::successor(kit_blk_.end)));                      \
    }                                                                                                          \
    }                                                                                                          \
    }                                                                                                          \
    k.ran_off_end(Decl::name);

// ---- Block ends ----
// Every transfer is its block's last step: it takes the block's last position.
#define KIT_ENDS_(kind)                                                                                        \
    [[maybe_unused]] constexpr int kit_a_block_has_one_transfer_ = ::kit::end_code(kind, KIT_POS_);                                 \
    static_assert(::kit::transfer_ends(::kit::end_at(kit_a_block_has_one_transfer_), kit_blk_.length, kit_delay_out_));

// A conditional transfer ends its block as a branch that goes on into the next block when
// not taken; with its delay slot in the next body (DELAY_IN_NEXT, at the end of the range)
// the way not taken leaves too, past the delay slot.
#define KIT_BRANCH_ENDS_                                                                                       \
    KIT_ENDS_(kit_delay_out_ != 0 ? ::kit::End::Always : ::kit::End::Branch)                                   \
    static_assert(::kit::not_taken_past_the_delay_slot(kit_delay_out_, kit_blk_.end, Decl::range_end));
#define KIT_NOT_TAKEN_                                                                                         \
    if constexpr (kit_delay_out_ != 0) {                                                                       \
        k.leave(::kit::cv(kit_blk_.end + 4));                                                                  \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }

// The block ends with the check at the start a of this routine where it goes on.
#define KIT_CHECK_AT_(a)                                                                                       \
    k.template check<::kit::block_of<Decl>(a).start == kit_blk_.start>(::kit::cv(::kit::block_of<Decl>(a).check_pc))

// A transfer to block a of this routine.
#define KIT_INTO_(a) static_assert(::kit::transfer_into(::kit::block_of<Decl>(a), kit_blk_.part));

#define KIT_GO_(a)                                                                                             \
    if constexpr (::kit::block_of<Decl>(a).part == kit_part_)                                                  \
        goto kit_at_##a;                                                                                       \
    else                                                                                                       \
        return static_cast<kit_ret_>(::kit::cv64(::kit::block_of<Decl>(a).hand_over));
