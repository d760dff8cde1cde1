// One instruction of a block whose effect the body decides at run time: the store when the
// condition holds, else a plain instruction in its place. Both take the block's one
// position, so the block's time is the same either way.
#pragma once

#define KIT_STORE_OR_RUN_(width, cond, a, v)                                                                   \
    do {                                                                                                       \
        constexpr ::kit::Pos kit_one_ = KIT_AT_;                                                               \
        if (cond)                                                                                              \
            k.store##width(kit_one_, a, v);                                                                    \
        else                                                                                                   \
            k.run(kit_one_, 1);                                                                                \
    } while (0)

#define STORE8_OR_RUN(cond, a, v) KIT_STORE_OR_RUN_(8, cond, a, v)
#define STORE32_OR_RUN(cond, a, v) KIT_STORE_OR_RUN_(32, cond, a, v)
