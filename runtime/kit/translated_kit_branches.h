// The translated-routine kit (routines include runtime/kit/translated_kit.h): the transfers
// that end a block, at the description level (GOTO, CALL, RETURN, JUMP and their kin) and
// per instruction (J, JR, JAL, JALR, BRANCH and their kin, each with its delay slot).
#pragma once

#include "runtime/kit/translated_kit_operations.h"

// ---- Transfers, description level ----

// A jump inside the routine (to ENTRY or a declared block start): an interrupt check there.
#define GOTO(a)                                                                                                \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                               \
    KIT_CHECK_AT_(a);                                                                                          \
    KIT_GO_(a)

// A conditional branch inside the routine: taken, an interrupt check at a and on there; not
// taken, on into the next block (or, after DELAY_IN_NEXT at the end of the range, on past the
// delay slot: KIT_NOT_TAKEN_).
#define GOTO_IF(cond, a)                                                                                       \
    KIT_BRANCH_ENDS_                                                                                           \
    KIT_INTO_(a)                                                                                               \
    if (cond) {                                                                                                \
        KIT_CHECK_AT_(a);                                                                                      \
        KIT_GO_(a)                                                                                             \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// A block with two ways on and no way down into the next block: to a when cond holds, else
// to b, each with its interrupt check, both block starts of this routine.
#define GOTO_EITHER(cond, a, b)                                                                                \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                                               \
    KIT_INTO_(b)                                                                                               \
    static_assert(::kit::either_targets((a), (b), kit_blk_.end));                                             \
    if (cond) {                                                                                                \
        KIT_CHECK_AT_(a);                                                                                      \
        KIT_GO_(a)                                                                                             \
    }                                                                                                          \
    KIT_CHECK_AT_(b);                                                                                          \
    KIT_GO_(b)


// A guest call: ra = ret, the dispatch loop runs target and comes back at RESUME(ret), or
// goes on at the end of the range (the next routine) when the call ends the last block.
#define CALL(target, ret)                                                                                      \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    static_assert(::kit::call_returns(Decl::starts.has_row_at(ret), (ret), kit_blk_.end, Decl::range_end));     \
    k.call_((target), ::kit::RA, ret);                                                                         \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// Back to ra.
#define RETURN()                                                                                               \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(r[::kit::RA]);                                                                                     \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define RETURN_IF(cond)                                                                                        \
    KIT_BRANCH_ENDS_                                                                                           \
    if (cond) {                                                                                                \
        k.leave(r[::kit::RA]);                                                                                 \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// On at any other address (a tail jump, a jump through a register or a table).
#define JUMP(target)                                                                                           \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(target);                                                                                           \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JUMP_IF(cond, target)                                                                                  \
    KIT_BRANCH_ENDS_                                                                                           \
    if (cond) {                                                                                                \
        k.leave(target);                                                                                       \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// On at target with a register set the body reloaded from guest memory (a non-local
// return): the pc slot is set first, then a running exception handler is left there and
// the guest goes on outside it; with no handler running the body leaves as JUMP does.
#define JUMP_RESTORED(target)                                                                                  \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(target);                                                                                           \
    psx_kit_restore_state_escape();                                                                            \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// Leaves with the pc slot as a runtime service set it.
#define LEAVE_AS_IS()                                                                                          \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave_as_is();                                                                                           \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// The last block flows on into the routine at `next`, the end of the code range (after its
// last instruction, or when its branch is not taken). ROUTINE_END follows.
#define FALL_THROUGH(next)                                                                                     \
    static_assert(::kit::falls_through(kit_a_block_has_one_transfer_, KIT_POS_, kit_blk_.length, kit_blk_.end, (next), Decl::range_end)); \
    k.fall_through(next);                                                                                      \
    return static_cast<kit_ret_>(::kit::kPartLeft);                                                                                       \
    }                                                                                                          \
    }                                                                                                          \
    {                                                                                                          \
        {                                                                                                      \
            static constexpr ::kit::BlockInfo kit_blk_ = ::kit::closed_block<Decl>();                          \
            constexpr int kit_base_ = __COUNTER__;                                                             \
            [[maybe_unused]] constexpr int kit_a_block_has_one_transfer_ = ::kit::end_code(::kit::End::Always, -1);

// ---- Transfers, per instruction: the jump or branch, then its delay slot ----
// A macro's arguments are expanded before the rest of its replacement list, so a delay slot
// passed as an argument would take its position before the jump's own. The transfers paste
// the delay slot's first token onto KIT_DELAY_ instead: pasted tokens are expanded in
// their place, after the jump. A delay slot is therefore one of these operations (or
// nothing).
#define KIT_DELAY_
#define KIT_DELAY_OP(...) OP(__VA_ARGS__)
#define KIT_DELAY_LI(...) LI(__VA_ARGS__)
#define KIT_DELAY_RUN(n) RUN(n)
#define KIT_DELAY_DELAY_IN_NEXT(...) DELAY_IN_NEXT(__VA_ARGS__)
#define KIT_DELAY_LOAD32(...) LOAD32(__VA_ARGS__)
#define KIT_DELAY_LOAD16U(...) LOAD16U(__VA_ARGS__)
#define KIT_DELAY_LOAD16S(...) LOAD16S(__VA_ARGS__)
#define KIT_DELAY_LOAD8U(...) LOAD8U(__VA_ARGS__)
#define KIT_DELAY_LOAD8S(...) LOAD8S(__VA_ARGS__)
#define KIT_DELAY_STORE32(...) STORE32(__VA_ARGS__)
#define KIT_DELAY_STORE16(...) STORE16(__VA_ARGS__)
#define KIT_DELAY_STORE8(...) STORE8(__VA_ARGS__)
#define KIT_DELAY_MULT(...) MULT(__VA_ARGS__)
#define KIT_DELAY_MULTU(...) MULTU(__VA_ARGS__)
#define KIT_DELAY_DIV(...) DIV(__VA_ARGS__)
#define KIT_DELAY_DIVU(...) DIVU(__VA_ARGS__)

#define KIT_LINK_ ::kit::cv(kit_blk_.end + 4u * kit_delay_out_)
#define KIT_LINK_IS_RESUME_(what)                                                                              \
    static_assert(::kit::call_returns(Decl::starts.has_row_at(KIT_LINK_), KIT_LINK_, KIT_LINK_, Decl::range_end))

#define J(a, ...)                                                                                              \
    k.j_(KIT_AT_);                                                                                  \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                                  \
    KIT_CHECK_AT_(a);                                                                                          \
    KIT_GO_(a)

// b label: the same as j inside the routine (written out: a macro handing its delay slot
// on would expand it first).
#define B(a, ...)                                                                                              \
    k.j_(KIT_AT_);                                                                                  \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_INTO_(a)                                                                                  \
    KIT_CHECK_AT_(a);                                                                                          \
    KIT_GO_(a)

// A jump into another routine.
#define J_OUT(target, ...)                                                                                     \
    static_assert(((target) & 3u) == 0, "J_OUT(" #target "): the target is not word-aligned");                \
    static_assert(!Decl::inside(target), "J_OUT(" #target "): the target lies inside this routine: use J");   \
    k.j_(KIT_AT_);                                                                                  \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(target);                                                                                           \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JR(rs, ...)                                                                                            \
    const u32 kit_target_ = k.jr_(KIT_AT_, rs);                                                       \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    k.leave(kit_target_);                                                                                      \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JAL(target, ...)                                                                                       \
    static_assert(((target) & 3u) == 0, "JAL(" #target "): the target is not word-aligned");                  \
    k.jal_(KIT_AT_, KIT_LINK_);                                                                       \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_LINK_IS_RESUME_("JAL(" #target ")");                                                                   \
    k.call_(target, ::kit::RA, KIT_LINK_);                                                                     \
    return static_cast<kit_ret_>(::kit::kPartLeft);

#define JALR(rs, ...)                                                                                 \
    const u32 kit_target_ = k.jalr_(KIT_AT_, ::kit::RA, rs, KIT_LINK_);                                      \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_LINK_IS_RESUME_("JALR");                                                                               \
    k.call_(kit_target_, ::kit::RA, KIT_LINK_);                                                                       \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// jalr rd, rs: the link in rd.
#define JALR_LINK(rd, rs, ...)                                                                                 \
    const u32 kit_target_ = k.jalr_(KIT_AT_, rd, rs, KIT_LINK_);                                      \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Always)                                                                              \
    KIT_LINK_IS_RESUME_("JALR");                                                                               \
    k.call_(kit_target_, rd, KIT_LINK_);                                                                       \
    return static_cast<kit_ret_>(::kit::kPartLeft);

// A conditional branch (OP(beq, ...) and its kin charge it and give the condition): taken
// goes to the label; not taken goes on into the next block.
#define BRANCH(cond, a, ...)                                                                                   \
    const bool kit_taken_ = (cond);                                                                            \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_BRANCH_ENDS_                                                                                           \
    KIT_INTO_(a)                                                                                               \
    if (kit_taken_) {                                                                                          \
        KIT_CHECK_AT_(a);                                                                                      \
        KIT_GO_(a)                                                                                             \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// A conditional branch into another routine.
#define BRANCH_OUT(cond, target, ...)                                                                          \
    static_assert(!Decl::inside(target), "BRANCH_OUT(..., " #target "): the target lies inside this routine: use BRANCH"); \
    const bool kit_taken_ = (cond);                                                                            \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_BRANCH_ENDS_                                                                                           \
    if (kit_taken_) {                                                                                          \
        k.leave(target);                                                                                       \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                        \
    }                                                                                                          \
    KIT_NOT_TAKEN_

// bltzal/bgezal: a conditional call (ra is written either way).
#define BRANCH_CALL(cond, target, ...)                                                                         \
    const bool kit_taken_ = (cond);                                                                            \
    KIT_DELAY_##__VA_ARGS__;                                                                                   \
    KIT_ENDS_(::kit::End::Branch)                                                                              \
    KIT_LINK_IS_RESUME_("BRANCH_CALL(..., " #target ")");                                                      \
    if (kit_taken_) {                                                                                          \
        k.call_(target, ::kit::RA, KIT_LINK_);                                                                 \
        return static_cast<kit_ret_>(::kit::kPartLeft);                                                                                   \
    }
