// The kernel's interrupt events: the hardware-interrupt verifier that turns every pending,
// enabled interrupt line into an event of the 0xF0000000 family (acknowledging the line
// where its flag asks for it, and always answering 0 so the chain walk goes on), its
// installer and flag setter; and the root-counter module: the event verifiers of counters
// 0-2 and the vertical blank (events 0xF2000000-0xF2000003, spec 2), their acknowledge
// handlers (which end the exception when the counter's flag is set and pass the interrupt
// on otherwise), the installer of their records and the counter services.
//
// Several of these guest routines hold further entries of the dispatch table inside them:
// they are split into pieces, each running its instructions and handing the next guest
// address to the dispatcher. Registers carry what one piece leaves for the next.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// ---- Hardware-interrupt events ----

// One line (20 words from `test`): I_MASK, then I_STAT, fresh; the event (a1 = 0x1000) when
// both have the line; then the line acknowledged by a read-modify-write when its flag is
// set; on at `next`. HW_EVENT_LINE_SPLIT's acknowledge has a block start one word in.
#define HW_EVENT_TEST(test, call, back, next, line_mask, event_class, flag)                                   \
    RESUME(test)                                                                                               \
    r[T1] = LOAD32(kIMaskUncached);                                                                            \
    r[T2] = LOAD32(kIStatUncached);                                                                            \
    RUN(1);                                                                                                    \
    GOTO_IF((r[T1] & r[T2] & (line_mask)) == 0, next);                                                         \
    RESUME(call)                                                                                               \
    RUN(5);                                                                                                    \
    r[A0] = event_class;                                                                                       \
    r[A1] = kHwEventSpec;                                                                                      \
    CALL(kKernelDeliverEvent, back);                                                                           \
    RESUME(back)                                                                                               \
    r[T3] = LOAD32(flag);                                                                                      \
    RUN(3);                                                                                                    \
    GOTO_IF(r[T3] == 0, next);

#define HW_EVENT_LINE(test, call, back, ack, next, line_mask, event_class, flag)                              \
    HW_EVENT_TEST(test, call, back, next, line_mask, event_class, flag)                                       \
    RESUME(ack)                                                                                                \
    RUN(1);                                                                                                    \
    r[T0] = 0xBF800000;                                                                                        \
    r[T2] = LOAD32(kIStatUncached);                                                                            \
    RUN(1);                                                                                                    \
    STORE32(kIStatUncached, r[T2] & ~(line_mask));                                                             \
    RUN(4);

#define HW_EVENT_LINE_SPLIT(test, call, back, ack, ack2, next, line_mask, event_class, flag)                  \
    HW_EVENT_TEST(test, call, back, next, line_mask, event_class, flag)                                       \
    RESUME(ack)                                                                                                \
    RUN(1);                                                                                                    \
    r[T0] = 0xBF800000;                                                                                        \
    RESUME(ack2)                                                                                               \
    r[T2] = LOAD32(kIStatUncached);                                                                            \
    RUN(1);                                                                                                    \
    STORE32(kIStatUncached, r[T2] & ~(line_mask));                                                             \
    RUN(4);

// The verifier's first part: the frame, CD-ROM (2), SPU (9), GPU (1), and the test of line
// 10. GPU's acknowledge is the one store of its constant word, right before that test.
BIOS_ROUTINE(VireZAZI, 000016E4, 71, 0x1710, 0x171C, 0x1730, 0x1740, 0x1744, 0x1760, 0x176C, 0x1780, 0x1790,
             0x17B0, 0x17BC, 0x17D0, 0x17E0, 0x17E4, not_taken(0x17F4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(9);
        r[T0] = 0xBF800000;
        HW_EVENT_LINE_SPLIT(0x1710, 0x171C, 0x1730, 0x1740, 0x1744, 0x1760, 0x004, 0xF0000003, kHwEventAckFlags + 4 * 2)
        HW_EVENT_LINE(0x1760, 0x176C, 0x1780, 0x1790, 0x17B0, 0x200, 0xF0000009, kHwEventAckFlags + 4 * 9)
        HW_EVENT_TEST(0x17B0, 0x17BC, 0x17D0, 0x17E4, 0x002, 0xF0000002, kHwEventAckFlags + 4 * 1)
    RESUME(0x17E0)
        STORE32(kIStatUncached, ~0x002u);
    RESUME(0x17E4)
        r[T1] = LOAD32(kIMaskUncached);
        r[T2] = LOAD32(kIStatUncached);
        RUN(2);
        JUMP_IF((r[T1] & r[T2] & 0x400) == 0, 0x1830);
    NOT_TAKEN(0x17F4)
        RUN(3);
        r[A1] = kHwEventSpec;
        FALL_THROUGH(0x1800);
    ROUTINE_END
}

// Line 10: event 0xF000000A, then its flag.
BIOS_ROUTINE(VireZAZI, 00001800, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = 0xF0000000;
        FALL_THROUGH(0x1804);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001804, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] |= 0xA;
        CALL(kKernelDeliverEvent, 0x180C);
    ROUTINE_END
}

// The call's delay slot on its own.
BIOS_ROUTINE(VireZAZI, 00001808, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] |= 0xA;
        FALL_THROUGH(0x180C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000180C, 1)
{
    ROUTINE_BEGIN
        r[T3] = LOAD32(kHwEventAckFlags + 4 * 10);
        FALL_THROUGH(0x1810);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001810, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(0x1814);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001814, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(0x1818);
    ROUTINE_END
}

// The flag test's delay slot (the register base), then the acknowledge or line 8.
BIOS_ROUTINE(VireZAZI, 00001818, 2, not_taken(0x0000181C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = 0xBF800000;
        JUMP_IF(r[T3] == 0, 0x1830);
    NOT_TAKEN(0x0000181C)
        RUN(1);
        FALL_THROUGH(0x1820);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001820, 4)
{
    ROUTINE_BEGIN
        r[T2] = LOAD32(kIStatUncached);
        RUN(2);
        STORE32(kIStatUncached, r[T2] & ~0x400u);
        FALL_THROUGH(0x1830);
    ROUTINE_END
}

// Line 8 (SIO1): event 0xF000000B.
BIOS_ROUTINE(VireZAZI, 00001830, 1)
{
    ROUTINE_BEGIN
        r[T1] = LOAD32(kIMaskUncached);
        FALL_THROUGH(0x1834);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001834, 1)
{
    ROUTINE_BEGIN
        r[T2] = LOAD32(kIStatUncached);
        FALL_THROUGH(0x1838);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001838, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T1] = r[T1] & r[T2] & 0x100;
        FALL_THROUGH(0x1840);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001840, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(0x1844);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001844, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = 0xF0000000;
        JUMP_IF(r[T1] == 0, 0x1880);
        FALL_THROUGH(0x1848);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001848, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A1] = kHwEventSpec;
        FALL_THROUGH(0x1850);
    ROUTINE_END
}

// The event of line 11 (a0 = 0xF000000B, a1 = 0x1000 left by the piece before); v0 = 0
// after it.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001850, 4, 0x185C)
{
    ROUTINE_BEGIN
        RUN(1);
        JAL(kKernelDeliverEvent, OP(ori, A0, A0, 0xB));
    RESUME(0x185C)
        OP(lui, V0, 0);
        FALL_THROUGH(0x1860);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001850, BFC1F830)

BIOS_ROUTINE(VireZAZI, 00001860, 4)
{
    ROUTINE_BEGIN
        r[T3] = LOAD32(kHwEventAckFlags + 4 * 8);
        RUN(3);
        r[T0] = 0xBF800000;
        JUMP_IF(r[T3] == 0, 0x1880);
        FALL_THROUGH(0x1870);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001870, 2)
{
    ROUTINE_BEGIN
        r[T2] = LOAD32(kIStatUncached);
        RUN(1);
        FALL_THROUGH(0x1878);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001878, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kIStatUncached, r[T2] & ~0x100u);
        FALL_THROUGH(0x1880);
    ROUTINE_END
}

// The rest: vertical blank (0), counters 0, 1, 2 (4, 5, 6; counter 2 raises counter 1's
// class), SIO0 (7), DMA (3); then the frame released and 0 (0x1884). The first word jumps
// over that exit to the first line, with the exit's reload of ra in its delay slot.
BIOS_ROUTINE(VireZAZI, 00001880, 125, 0x1884, 0x18A0, 0x18AC, 0x18C0, 0x18D0, 0x18F0, 0x18FC, 0x1910, 0x1920,
             0x1924, 0x1940, 0x194C, 0x1960, 0x1970, 0x1990, 0x199C, 0x19B0, 0x19C0, 0x19C4, 0x19E0, 0x19EC, 0x1A00,
             0x1A10, 0x1A30, 0x1A3C, 0x1A50, 0x1A60)
{
    ROUTINE_BEGIN
        J(0x18A0, DELAY_IN_NEXT(OP(lw, RA, SP, 20)));
    RESUME(0x1884)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(6);
        r[SP] += 24;
        r[V0] = 0;
        RETURN();
        HW_EVENT_LINE(0x18A0, 0x18AC, 0x18C0, 0x18D0, 0x18F0, 0x001, 0xF0000001, kHwEventAckFlags + 4 * 0)
        HW_EVENT_LINE_SPLIT(0x18F0, 0x18FC, 0x1910, 0x1920, 0x1924, 0x1940, 0x010, 0xF0000005, kHwEventAckFlags + 4 * 4)
        HW_EVENT_LINE(0x1940, 0x194C, 0x1960, 0x1970, 0x1990, 0x020, 0xF0000006, kHwEventAckFlags + 4 * 5)
        HW_EVENT_LINE_SPLIT(0x1990, 0x199C, 0x19B0, 0x19C0, 0x19C4, 0x19E0, 0x040, 0xF0000006, kHwEventAckFlags + 4 * 6)
        HW_EVENT_LINE(0x19E0, 0x19EC, 0x1A00, 0x1A10, 0x1A30, 0x080, 0xF0000008, kHwEventAckFlags + 4 * 7)
        HW_EVENT_TEST(0x1A30, 0x1A3C, 0x1A50, 0x1884, 0x008, 0xF0000004, kHwEventAckFlags + 4 * 3)
    RESUME(0x1A60)
        RUN(1);
        r[T0] = 0xBF800000;
        r[T2] = LOAD32(kIStatUncached);
        RUN(1);
        STORE32(kIStatUncached, r[T2] & ~0x008u);
        RUN(1);
        GOTO(0x1884);
    ROUTINE_END
}

// Install: the 44 flag bytes cleared upward, then on into the enqueue of the record at the
// priority in a0 (the enqueue returns to the installer's caller). a1 is cleared in the
// loop's delay slot and takes the record's address in the jump's.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001CA0, 10, 0x1CB0, 0x1CC0)
{
    ROUTINE_BEGIN
        OP(lui, T0, hi(kHwEventAckFlags));
        OP(addiu, T0, T0, lo(kHwEventAckFlags));
        OP(lui, T1, hi(kHwEventAckFlagsEnd));
        OP(addiu, T1, T1, lo(kHwEventAckFlagsEnd));
    RESUME(0x1CB0)
        OP(sb, ZERO, T0, 0);
        OP(addiu, T0, T0, 1);
        BRANCH(OP(bne, T0, T1), 0x1CB0, OP(move, A1, ZERO));
    RESUME(0x1CC0)
        J_OUT(kEnqueueIrqHandler, OP(addiu, A1, A1, static_cast<i32>(kHwEventRecord)));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001CA0, BFC1FC94)

// Set one line's flag (a0 bit number, a1 flag); v0 is left holding the flags' base.
BIOS_ROUTINE(VireZAZI, 00001CC8, 6)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = kHwEventAckFlags;
        STORE32(r[V0] + 4 * r[A0], r[A1]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- Root counters: event verifiers (v0 = 1 after the event, else 0) ----
// I_MASK, then I_STAT, through v1 = the I/O base; the class is built in a0 as 0xF2000000
// in the first test's delay slot, and v0 (the masked word) is 0 on every path to the
// decline. The event's return restores ra from the 24-byte frame and frees it in the
// return's delay slot.
#define RCNT_EVENT_VERIFIER(status, deliver, back, decline, line_mask, class_low)                              \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lui, V1, 0xBF80);                                                                               \
            OP(lw, V0, V1, 0x1074);                                                                            \
            OP(nop);                                                                                           \
            OP(andi, V0, V0, line_mask);                                                                       \
            BRANCH(OP(beq, V0, ZERO), decline, OP(lui, A0, 0xF200));                                           \
        RESUME(status)                                                                                         \
            OP(lw, V0, V1, 0x1070);                                                                            \
            OP(nop);                                                                                           \
            OP(andi, V0, V0, line_mask);                                                                       \
            BRANCH(OP(beq, V0, ZERO), decline, OP(nop));                                                       \
        RESUME(deliver)                                                                                        \
            OP(addiu, SP, SP, -24);                                                                            \
            OP(li, A1, kRcntEventSpec);                                                                        \
            OP(sw, RA, SP, 20);                                                                                \
            JAL(kKernelDeliverEvent, OP(addiu, A0, A0, class_low));                                            \
        RESUME(back)                                                                                           \
            OP(lw, RA, SP, 20);                                                                                \
            OP(li, V0, 1);                                                                                     \
            JR(RA, OP(addiu, SP, SP, 24));                                                                     \
        RESUME(decline)                                                                                        \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001A74, 22, 0x1A8C, 0x1AA0, 0x1AB4, 0x1AC4)
RCNT_EVENT_VERIFIER(0x1A8C, 0x1AA0, 0x1AB4, 0x1AC4, 0x01, 3)
RESUME_ENTRIES(VireZAZI, 00001A74, BFC1FA74, BFC1FA88, BFC1FA98)
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001ACC, 22, 0x1AE4, 0x1AF8, 0x1B0C, 0x1B1C)
RCNT_EVENT_VERIFIER(0x1AE4, 0x1AF8, 0x1B0C, 0x1B1C, 0x40, 2)
RESUME_ENTRIES(VireZAZI, 00001ACC, BFC1FACC, BFC1FAE0, BFC1FAF0)
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001B24, 22, 0x1B3C, 0x1B50, 0x1B64, 0x1B74)
RCNT_EVENT_VERIFIER(0x1B3C, 0x1B50, 0x1B64, 0x1B74, 0x20, 1)
RESUME_ENTRIES(VireZAZI, 00001B24, BFC1FB24, BFC1FB38, BFC1FB48)

// Counter 0's verifier, one instruction shorter: a1 = 2 in the first test's delay slot and
// the class 0xF2000000 itself in the call's.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001B7C, 21, 0x1B94, 0x1BA8, 0x1BB8, 0x1BC8)
{
    ROUTINE_BEGIN
        OP(lui, V1, 0xBF80);
        OP(lw, V0, V1, 0x1074);
        OP(nop);
        OP(andi, V0, V0, 0x10);
        BRANCH(OP(beq, V0, ZERO), 0x1BC8, OP(li, A1, kRcntEventSpec));
    RESUME(0x1B94)
        OP(lw, V0, V1, 0x1070);
        OP(nop);
        OP(andi, V0, V0, 0x10);
        BRANCH(OP(beq, V0, ZERO), 0x1BC8, OP(nop));
    RESUME(0x1BA8)
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        JAL(kKernelDeliverEvent, OP(lui, A0, 0xF200));
    RESUME(0x1BB8)
        OP(lw, RA, SP, 20);
        OP(li, V0, 1);
        JR(RA, OP(addiu, SP, SP, 24));
    RESUME(0x1BC8)
        JR(RA, OP(nop));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001B7C, BFC1FB7C, BFC1FB8C, BFC1FB9C)

// ---- Root counters: acknowledge handlers ----
// With the counter's flag set: a plain store of the constant word to I_STAT (only the
// counter's bit written 0) and the return from exception, which never comes back; with it
// clear, a return with v0 = 0xBF800000.

// The vertical blank's: the flag 0x6508 into v1, v0 = the I/O base in the test's delay slot.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001BD0, 12, 0x1BE4, 0x1BFC)
{
    ROUTINE_BEGIN
        OP(lw, V1, ZERO, static_cast<i32>(kRcntAckFlags + 4 * 3));
        OP(nop);
        OP(nop);
        BRANCH(OP(beq, V1, ZERO), 0x1BFC, OP(lui, V0, 0xBF80));
    RESUME(0x1BE4)
        OP(addiu, SP, SP, -24);
        OP(li, V1, 0xFFFFFFFE);
        OP(sw, RA, SP, 20);
        OP(sw, V1, V0, 0x1070);
        JAL(kKernelReturnFromException, OP(nop));
    RESUME(0x1BFC)
        // The return's delay slot is the first word of the next handler, which runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001BD0, BFC1FBB8, BFC1FBD0)

// The delay slot of the return above, entered on its own: on into counter 2's handler.
BIOS_ROUTINE(VireZAZI, 00001C00, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(0x1C04);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001C04, 4)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kRcntAckFlags + 4 * 2);
        RUN(3);
        FALL_THROUGH(0x1C14);
    ROUTINE_END
}

// The flag test's delay slot: v0 = 0xBF800000, then the return or the acknowledge.
BIOS_ROUTINE(VireZAZI, 00001C14, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0xBF800000;
        JUMP_IF(r[T0] == 0, 0x1C30);
        FALL_THROUGH(0x1C18);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001C18, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        FALL_THROUGH(0x1C1C);
    ROUTINE_END
}

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001C1C, 6, 0x1C30)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        STORE32(kIStatUncached, 0xFFFFFFBF);
        RUN(2);
        CALL(kKernelReturnFromException, 0x1C30);
    RESUME(0x1C30)
        RUN(1);
        RETURN();
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001C1C, BFC1FC04)

BIOS_ROUTINE(VireZAZI, 00001C34, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(0x1C38);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001C38, 3)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kRcntAckFlags + 4 * 1);
        RUN(2);
        FALL_THROUGH(0x1C44);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001C44, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(0x1C48);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001C48, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0xBF800000;
        JUMP_IF(r[T0] == 0, 0x1C64);
        FALL_THROUGH(0x1C4C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001C4C, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        FALL_THROUGH(0x1C58);
    ROUTINE_END
}

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001C58, 5, 0x1C64)
{
    ROUTINE_BEGIN
        STORE32(kIStatUncached, 0xFFFFFFDF);
        RUN(2);
        CALL(kKernelReturnFromException, 0x1C64);
    RESUME(0x1C64)
        RUN(2);
        RETURN();
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001C58, BFC1FC38)

BIOS_ROUTINE(VireZAZI, 00001C6C, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0xBF800000;
        FALL_THROUGH(0x1C70);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001C70, 2)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kRcntAckFlags + 4 * 0);
        RUN(1);
        FALL_THROUGH(0x1C78);
    ROUTINE_END
}

// Counter 0's: the flag is in t0 and v0 = the I/O base, both left by the two pieces before.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001C78, 10, 0x1C80, 0x1C98)
{
    ROUTINE_BEGIN
        BRANCH(OP(beq, T0, ZERO), 0x1C98, OP(nop));
    RESUME(0x1C80)
        OP(addiu, SP, SP, -24);
        OP(li, V1, 0xFFFFFFEF);
        OP(sw, RA, SP, 20);
        OP(sw, V1, V0, 0x1070);
        JAL(kKernelReturnFromException, OP(nop));
    RESUME(0x1C98)
        JR(RA, OP(nop));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001C78, BFC1FC54, BFC1FC6C)

// ---- Root counters: services ----

// Counter n stopped and cleared: mode, target, then the count.
#define RCNT_STOP_AND_CLEAR(n)                                                                                 \
    STORE16(kRcntBase + 16 * (n) + 4, 0);                                                                      \
    STORE16(kRcntBase + 16 * (n) + 8, 0);                                                                      \
    STORE16(kRcntBase + 16 * (n) + 0, 0);

// The four records linked at the priority in a0 (kept in s0), every flag set to 1 (t1,
// which the enqueue leaves alone), the interrupts masked, the counters stopped and cleared;
// the last record's enqueue is a tail call, after the frame is released.
BIOS_ROUTINE(VireZAZI, 00001CE0, 41, 0x1D20, 0x1D30, 0x1D44)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 36, r[RA]);
        STORE32(r[SP] + 32, r[S0]);
        RUN(3);
        r[S0] = r[A0];
        r[T1] = 1;
        r[T0] = 0xBF800000;
        r[T2] = LOAD32(kIMaskUncached);
        RUN(2);
        STORE32(kIMaskUncached, r[T2] & 0xFFFFFF8E);
        STORE32(kRcntAckFlags + 4 * 0, r[T1]);
        RUN(5);
        r[A0] = r[S0];
        r[A1] = kRcntRecords + 16 * 0;
        CALL(kEnqueueIrqHandler, 0x1D20);
    RESUME(0x1D20)
        STORE32(kRcntAckFlags + 4 * 1, r[T1]);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kRcntRecords + 16 * 1;
        CALL(kEnqueueIrqHandler, 0x1D30);
    RESUME(0x1D30)
        STORE32(kRcntAckFlags + 4 * 2, r[T1]);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kRcntRecords + 16 * 2;
        CALL(kEnqueueIrqHandler, 0x1D44);
    RESUME(0x1D44)
        STORE32(kRcntAckFlags + 4 * 3, r[T1]);
        REPEAT(3, RCNT_STOP_AND_CLEAR)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kRcntRecords + 16 * 3;
        r[RA] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(2);
        r[SP] += 40;
        JUMP(kEnqueueIrqHandler);
    ROUTINE_END
}

// C0:0Ah: the counter's flag (no range check: callers pass 0-3), the old one back.
BIOS_ROUTINE(VireZAZI, 00001D84, 7, label(0x1D9C))
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = kRcntAckFlags + 4 * r[A0];
        r[V0] = LOAD32(r[T0]);
        STORE32(r[T0], r[A1]);
        RUN(2);
        RETURN();
    LABEL(0x1D9C)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// The count of counters 0-2 (the number as a whole 32-bit value), else 0. No mask: a0 of
// 3 or more, whatever its upper half, answers 0.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001DA0, 9, 0x1DAC, 0x1DBC)
{
    ROUTINE_BEGIN
        OP(sltiu, V1, A0, 3);
        BRANCH(OP(beq, V1, ZERO), 0x1DBC, OP(move, V0, ZERO));
    RESUME(0x1DAC)
        OP(lui, V0, 0xBF80);
        OP(sll, A0, A0, 4);
        OP(addu, A0, V0, A0);
        OP(lhu, V0, A0, 0x1100);
    RESUME(0x1DBC)
        JR(RA, OP(nop));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001DA0, BFC1FD80, BFC1FD90)

// Counter (a0 mod 65536), target, mode flags: mode 0, the target, then the mode word
// (0x48, + 1 for flag 0x10, + 0x100 for flag 1, + 0x10 for flag 0x1000). a0 becomes the
// counter's register base; the registers are written through the physical I/O address.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001DC4, 24, 0x1DD4, 0x1E10, 0x1E14, 0x1E1C)
{
    ROUTINE_BEGIN
        OP(andi, A0, A0, 0xFFFF);
        OP(sltiu, V1, A0, 3);
        BRANCH(OP(beq, V1, ZERO), 0x1E1C, OP(move, V0, ZERO));
    RESUME(0x1DD4)
        OP(lui, V1, 0x1F80);
        OP(sll, A0, A0, 4);
        OP(addu, A0, V1, A0);
        OP(addiu, A0, A0, 0x1100);
        OP(sh, ZERO, A0, 4);
        OP(sh, A1, A0, 8);
        OP(andi, V1, A2, 0x10);
        OP(srl, V1, V1, 4);
        OP(andi, T0, A2, 1);
        OP(sll, T0, T0, 8);
        OP(or_, V1, V1, T0);
        OP(ori, V0, V1, 0x48);
        OP(andi, T0, A2, 0x1000);
        BRANCH(OP(beq, T0, ZERO), 0x1E14, OP(nop));
    RESUME(0x1E10)
        OP(ori, V0, V0, 0x10);
    RESUME(0x1E14)
        OP(sh, V0, A0, 4);
        OP(li, V0, 1);
    RESUME(0x1E1C)
        JR(RA, OP(nop));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001DC4, BFC1FDE4, BFC1FDE8, BFC1FDF0)

// I_MASK | the table word of the counter (a0 mod 65536); 1 for counters 0-2, else 0.
BIOS_ROUTINE(VireZAZI, 00001E24, 13, label(0x1E50))
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = r[A0] & 0xFFFF;
        r[T1] = LOAD32(kIMaskUncached);
        RUN(2);
        r[T2] = LOAD32(kRcntMaskTable + 4 * r[T0]);
        RUN(1);
        STORE32(kIMaskUncached, r[T1] | r[T2]);
        RUN(3);
        r[V0] = r[T0] < 3 ? 1 : 0;
        RETURN();
    LABEL(0x1E50)
        // The words after the return's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// I_MASK & ~ the table word; 1 always.
BIOS_ROUTINE(VireZAZI, 00001E58, 13, label(0x1E84))
{
    ROUTINE_BEGIN
        RUN(3);
        r[T0] = r[A0] & 0xFFFF;
        r[T2] = LOAD32(kRcntMaskTable + 4 * r[T0]);
        RUN(1);
        r[T1] = LOAD32(kIMaskUncached);
        RUN(2);
        STORE32(kIMaskUncached, r[T1] & ~r[T2]);
        RUN(2);
        r[V0] = 1;
        RETURN();
    LABEL(0x1E84)
        // The words after the return's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The count of counter a0 mod 65536 cleared (through the physical I/O address); 1, or 0
// for 3 and more.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001E8C, 11, 0x1E9C, 0x1EB0)
{
    ROUTINE_BEGIN
        OP(andi, A0, A0, 0xFFFF);
        OP(sltiu, V1, A0, 3);
        BRANCH(OP(beq, V1, ZERO), 0x1EB0, OP(move, V0, ZERO));
    RESUME(0x1E9C)
        OP(lui, V1, 0x1F80);
        OP(sll, A0, A0, 4);
        OP(addu, A0, V1, A0);
        OP(sh, ZERO, A0, 0x1100);
        OP(li, V0, 1);
    RESUME(0x1EB0)
        JR(RA, OP(nop));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001E8C, BFC1FE84)
