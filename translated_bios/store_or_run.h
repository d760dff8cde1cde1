// One instruction of a block whose effect the body decides at run time: the store (the
// load, the system call) when the condition holds, else a plain instruction in its place.
// Both take the block's one position, so the block's time is the same either way.
#pragma once

#define KIT_STORE_OR_RUN_(width, cond, a, v)                                                                   \
    do {                                                                                                       \
        constexpr ::kit::Pos kit_one_ = KIT_AT_;                                                               \
        k.kept_spoil();                                                                                        \
        if (cond)                                                                                              \
            k.store##width(kit_one_, a, v);                                                                    \
        else                                                                                                   \
            k.run(kit_one_, 1);                                                                                \
    } while (0)

#define STORE8_OR_RUN(cond, a, v) KIT_STORE_OR_RUN_(8, cond, a, v)
#define STORE32_OR_RUN(cond, a, v) KIT_STORE_OR_RUN_(32, cond, a, v)

// The load into register rt, or a plain instruction.
#define LOAD32_OR_RUN(cond, rt, a)                                                                             \
    do {                                                                                                       \
        constexpr ::kit::Pos kit_one_ = KIT_AT_;                                                               \
        k.kept_spoil();                                                                                        \
        if (cond)                                                                                              \
            r[rt] = k.load32(kit_one_, a);                                                                     \
        else                                                                                                   \
            k.run(kit_one_, 1);                                                                                \
    } while (0)

// SYSCALL, or a plain instruction; a system call after which the dispatch loop goes on at
// the pc slot leaves the body, as SYSCALL() does.
#define SYSCALL_OR_RUN(cond)                                                                                   \
    do {                                                                                                       \
        constexpr ::kit::Pos kit_one_ = KIT_AT_;                                                               \
        k.kept_spoil();                                                                                        \
        if (cond) {                                                                                            \
            if (k.syscall(kit_one_)) {                                                                         \
                k.leave_as_is();                                                                               \
                return static_cast<kit_ret_>(::kit::kPartLeft);                                                \
            }                                                                                                  \
        } else {                                                                                               \
            k.run(kit_one_, 1);                                                                                \
        }                                                                                                      \
    } while (0)
