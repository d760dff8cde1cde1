/*
 * Two guest routines are written as C++ bodies cut into segments at guest addresses. A CALL names
 * the RESUME point where the routine goes on after the callee returns, so whatever must outlive a
 * call sits in guest registers or on the guest stack, not in C++ locals. The exception entry walks
 * linked records and leaves by a jump; event delivery scans a flat table and returns to its
 * caller.
 */
#include "tests/translated_bios/kernel_exception_stand_ins.h"

#include "runtime/core/psx_scheduler.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// s1 = the next priority, s0 = the record looked at (the interrupted registers come back
// with the return from exception).
BIOS_ROUTINE(VireZAZI, 000027AC, 26, 0x27B4, 0x27D0, 0x27EC, 0x2808)
{
    ROUTINE_BEGIN
        k.settle();
        if (u32 tcb = psx_sched_current_tcb(ctx); tcb != 0)
            psx_save_context_to_tcb(ctx, tcb, ctx->cop0[kCop0Epc]);
        // Switching sp has to follow the save, or the block would record the kernel's stack
        // instead of the interrupted one.
        r[SP] = k.load32(biostest::kExceptionStackWord);
        k.run(1);
        r[S1] = 0;
    RESUME(0x27B4)
        k.run(2);
        // s1 was already advanced when a chain was loaded, so it is 4 only once the chain of
        // priority 3 has been walked to its end.
        if (r[S1] == 4)
            JUMP(biostest::kReturnFromException);
        r[T0] = k.load32(kIrqChainsWord);
        k.run(2);
        r[S0] = k.load32(r[T0] + kIrqChainEntryBytes * r[S1]);
        k.run(1);
        r[S1] += 1;
    RESUME(0x27D0)
        k.run(2);
        if (r[S0] == 0)
            GOTO(0x27B4);
        r[T0] = k.load32(r[S0] + kIrqRecordVerifier);
        k.run(2);
        if (r[T0] == 0)
            GOTO(0x2808);
        k.run(2);
        CALL(r[T0], 0x27EC);
    RESUME(0x27EC)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0x2808);
        r[T0] = k.load32(r[S0] + kIrqRecordHandler);
        k.run(2);
        if (r[T0] == 0)
            GOTO(0x2808);
        k.run(2);
        r[A0] = r[V0];
        CALL(r[T0], 0x2808);
    RESUME(0x2808)
        r[S0] = k.load32(r[S0] + kIrqRecordNext);
        k.run(2);
        GOTO(0x27D0);
    ROUTINE_END
}

// a0 class, a1 spec; s0 walks the table up to s1, s2 and s3 keep class and spec.
BIOS_ROUTINE(VireZAZI, 00002610, 39, 0x263C, 0x2678, 0x2680, 0x2688, 0x2690)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 28, r[RA]);
        k.store32(r[SP] + 24, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 16, r[S2]);
        k.store32(r[SP] + 12, r[S3]);
        k.run(2);
        r[S2] = r[A0];
        r[S3] = r[A1];
        r[S0] = k.load32(kEventTableWord);
        r[T0] = k.load32(kEventTableSizeWord);
        k.run(1);
        // The size word counts bytes, not blocks; at zero the first comparison already ends the
        // scan.
        r[S1] = r[S0] + r[T0];
    RESUME(0x263C)
        k.run(2);
        if (r[S0] >= r[S1])
            GOTO(0x2690);
        r[T0] = k.load32(r[S0] + kEvcbClass);
        r[T1] = k.load32(r[S0] + kEvcbStatus);
        r[T2] = k.load32(r[S0] + kEvcbSpec);
        k.run(2);
        // A block already marked delivered no longer equals kEventEnabled, so a second delivery
        // leaves it alone.
        if (r[T0] != r[S2] || r[T1] != kEventEnabled || r[T2] != r[S3])
            GOTO(0x2688);
        r[T3] = k.load32(r[S0] + kEvcbMode);
        k.run(2);
        if (r[T3] != 0x1000)
            GOTO(0x2680);
        r[T4] = k.load32(r[S0] + kEvcbHandler);
        k.run(2);
        if (r[T4] == 0)
            GOTO(0x2680);
        k.run(2);
        CALL(r[T4], 0x2678);
    RESUME(0x2678)
        k.run(2);
        // Skipping the marking keeps a block with a handler enabled for the next delivery, unless
        // the handler itself changes it.
        GOTO(0x2688);
    RESUME(0x2680)
        k.run(1);
        k.store32(r[S0] + kEvcbStatus, kEventDelivered);
    RESUME(0x2688)
        k.run(2);
        r[S0] += kEvcbBytes;
        GOTO(0x263C);
    RESUME(0x2690)
        r[RA] = k.load32(r[SP] + 28);
        r[S0] = k.load32(r[SP] + 24);
        r[S1] = k.load32(r[SP] + 20);
        r[S2] = k.load32(r[SP] + 16);
        r[S3] = k.load32(r[SP] + 12);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
