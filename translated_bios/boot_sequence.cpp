// The boot sequence: the kernel laid out and set up, the intro shell, the CD-ROM layer,
// the boot configuration file read (the boot line parsed here, the number keys by the key
// parser), the kernel set up again with the configured sizes, user RAM cleared, the boot
// executable loaded and started with interrupts off. Every stage after the first set-up
// is bracketed by a guard: the registers saved into the guard buffer, and a later return
// through it ends in that stage's boot failure. Also the start wrapper (display on, then
// the execute routine) and the shell start (the shell copied to RAM and entered).
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// s0 holds the base of the POST port and the interrupt registers throughout; kernel calls
// go through t2 with the number in t1. The frame keeps both paths in the caller's argument
// slots and the configuration file's descriptor at +88.
BIOS_ROUTINE(VireZAZI, 1FC06C7C, 413, 0xBFC06CC0, 0xBFC06CC8, 0xBFC06CD8, 0xBFC06CE0, 0xBFC06CF0, 0xBFC06CFC,
             0xBFC06D08, 0xBFC06D18, 0xBFC06D30, 0xBFC06D4C, 0xBFC06D5C, 0xBFC06D6C, 0xBFC06D7C, 0xBFC06DA4, 0xBFC06DB8,
             0xBFC06DC0, 0xBFC06DD0, 0xBFC06DE0, 0xBFC06DF0, 0xBFC06E00, 0xBFC06E10, 0xBFC06E1C, 0xBFC06E24,
             not_taken(0xBFC06E2C), 0xBFC06E34, 0xBFC06E44, 0xBFC06E5C, 0xBFC06E68, not_taken(0xBFC06E70), 0xBFC06E78,
             0xBFC06E80, 0xBFC06E8C, 0xBFC06E98, not_taken(0xBFC06EA0), 0xBFC06EA8, 0xBFC06EBC, not_taken(0xBFC06EC4),
             0xBFC06ECC, 0xBFC06EE4, not_taken(0xBFC06EF0), 0xBFC06EF8, not_taken(0xBFC06F00), 0xBFC06F08, 0xBFC06F14,
             0xBFC06F24, 0xBFC06F30, not_taken(0xBFC06F38), 0xBFC06F40, 0xBFC06F5C, not_taken(0xBFC06F64), 0xBFC06F7C,
             0xBFC06F88, not_taken(0xBFC06F90), 0xBFC06F98, 0xBFC06FA8, 0xBFC06FC0, 0xBFC06FD0, 0xBFC06FE0, 0xBFC06FF8,
             0xBFC07000, 0xBFC07008, not_taken(0xBFC07018), not_taken(0xBFC07020), not_taken(0xBFC07028), 0xBFC07030,
             0xBFC07034, not_taken(0xBFC07048), 0xBFC07050, not_taken(0xBFC07058), 0xBFC07060, 0xBFC07068,
             not_taken(0xBFC07078), 0xBFC07080, 0xBFC07088, not_taken(0xBFC070A0), not_taken(0xBFC070B0), 0xBFC070C4,
             0xBFC070D0, 0xBFC070D8, not_taken(0xBFC070F4), not_taken(0xBFC070FC), 0xBFC0710C, 0xBFC07110, 0xBFC0711C,
             0xBFC07128, 0xBFC07130, 0xBFC07158, 0xBFC07164, not_taken(0xBFC0716C), 0xBFC07174, 0xBFC07180, 0xBFC07194,
             0xBFC0719C, 0xBFC071AC, 0xBFC071BC, 0xBFC071CC, 0xBFC071DC, 0xBFC071EC, 0xBFC071F4, 0xBFC07204, 0xBFC07210,
             not_taken(0xBFC07218), 0xBFC07220, 0xBFC07238, 0xBFC07248, not_taken(0xBFC07250), 0xBFC07258, 0xBFC07274,
             0xBFC0728C, 0xBFC072AC, 0xBFC072BC, not_taken(0xBFC072C4), 0xBFC072CC, 0xBFC072DC, 0xBFC072E8)
{
    ROUTINE_BEGIN
        // The frame, POST 1, interrupts off (enable and mask bit 10 cleared).
        RUN(1);
        r[SP] -= kBootFrame;
        STORE32(r[SP] + 96, r[S0]);
        STORE32(r[SP] + 100, r[S1]);
        STORE32(r[SP] + 104, r[S2]);
        STORE32(r[SP] + 108, r[RA]);
        STORE32(r[SP] + kBootPathASlot, r[A0]);
        STORE32(r[SP] + kBootPathBSlot, r[A1]);
        RUN(1);
        r[S0] = kIoBase;
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPostOffset, 1);
        OP(mfc0, V0, SR);
        RUN(3);
        r[V0] &= kSrBootMask;
        OP(mtc0, V0, SR);
        // The SPU silenced; POST 2 in the call's delay slot.
        RUN(1);
        r[V0] = 2;
        STORE8(r[S0] + kPostOffset, 2);
        CALL(kSpuVolumesOff, 0xBFC06CC0);
    RESUME(0xBFC06CC0)
        // The kernel image copied and its data area cleared.
        RUN(2);
        CALL(kKernelImageSetup, 0xBFC06CC8);
    RESUME(0xBFC06CC8)
        // POST 3, the A0 table, the three call vectors.
        RUN(1);
        r[V0] = 3;
        STORE8(r[S0] + kPostOffset, 3);
        RUN(2);
        CALL(kA0TableFill, 0xBFC06CD8);
    RESUME(0xBFC06CD8)
        RUN(2);
        CALL(kInstallCallVectors, 0xBFC06CE0);
    RESUME(0xBFC06CE0)
        // The kernel's own set-up calls.
        RUN(4);
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC1C;
        CALL(r[T2], 0xBFC06CF0);
    RESUME(0xBFC06CF0)
        RUN(3);
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC07;
        CALL(r[T2], 0xBFC06CFC);
    RESUME(0xBFC06CFC)
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kKernelSetupB18;
        CALL(r[T2], 0xBFC06D08);
    RESUME(0xBFC06D08)
        // POST 4, the SPU silenced again.
        RUN(1);
        r[V0] = 4;
        STORE8(r[S0] + kPostOffset, 4);
        RUN(2);
        CALL(kSpuVolumesOff, 0xBFC06D18);
    RESUME(0xBFC06D18)
        // Both interrupt registers cleared; C0:12h with the word main cleared, returning to
        // 0xBFC06D30.
        STORE32(r[S0] + kIMaskOffset, 0);
        STORE32(r[S0] + kIStatOffset, 0);
        r[A0] = LOAD32(kDeviceSetupArgument);
        RUN(3);
        r[T2] = kC0Vector;
        r[T1] = kDeviceSetupCall;
        CALL(r[T2], 0xBFC06D30);
    RESUME(0xBFC06D30)
        // POST 5; the banner: eight bytes of the ROM text and 57 zero bytes.
        RUN(2);
        r[V0] = 5;
        STORE8(r[S0] + kPostOffset, 5);
        RUN(4);
        r[A0] = r[SP] + kBootBanner;
        r[A1] = kBannerText;
        r[A2] = 8;
        CALL(kBlockCopy, 0xBFC06D4C);
    RESUME(0xBFC06D4C)
        RUN(4);
        r[A0] = r[SP] + kBootBanner + 8;
        r[A1] = 0;
        r[A2] = 57;
        CALL(kBlockFill, 0xBFC06D5C);
    RESUME(0xBFC06D5C)
        RUN(4);
        r[A0] = kBannerFormat;
        r[A1] = r[SP] + kBootBanner;
        CALL(kFormattedPrint, 0xBFC06D6C);
    RESUME(0xBFC06D6C)
        // POST 6, the SPU silenced.
        RUN(1);
        r[V0] = 6;
        STORE8(r[S0] + kPostOffset, 6);
        RUN(2);
        CALL(kSpuVolumesOff, 0xBFC06D7C);
    RESUME(0xBFC06D7C)
        // The ROM's default record, then its message (no further arguments set up).
        RUN(1);
        r[V0] = LOAD32(kDefaultConfig + 0);
        r[V1] = LOAD32(kDefaultConfig + 4);
        r[A0] = LOAD32(kDefaultConfig + 8);
        STORE32(kBootConfigThreads, r[V0]);
        STORE32(kBootConfigEvents, r[V1]);
        STORE32(kBootConfigStack, r[A0]);
        RUN(3);
        r[A0] = kConfigFormat;
        CALL(kFormattedPrint, 0xBFC06DA4);
    RESUME(0xBFC06DA4)
        RUN(5);
        r[A0] = kKernelHeap;
        r[A1] = kKernelHeapBytes;
        r[T2] = kC0Vector;
        r[T1] = kHeapSetupCall;
        CALL(r[T2], 0xBFC06DB8);
    RESUME(0xBFC06DB8)
        RUN(2);
        CALL(kChainTableSetup, 0xBFC06DC0);
    RESUME(0xBFC06DC0)
        RUN(4);
        r[A0] = 0;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC01;
        CALL(r[T2], 0xBFC06DD0);
    RESUME(0xBFC06DD0)
        RUN(4);
        r[A0] = 3;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC0C;
        CALL(r[T2], 0xBFC06DE0);
    RESUME(0xBFC06DE0)
        RUN(1);
        r[A0] = LOAD32(kBootConfigEvents);
        RUN(2);
        CALL(kEventTableSetup, 0xBFC06DF0);
    RESUME(0xBFC06DF0)
        RUN(1);
        r[A1] = LOAD32(kBootConfigThreads);
        RUN(2);
        r[A0] = 1;
        CALL(kThreadTablesSetup, 0xBFC06E00);
    RESUME(0xBFC06E00)
        RUN(4);
        r[A0] = 1;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC00;
        CALL(r[T2], 0xBFC06E10);
    RESUME(0xBFC06E10)
        // The SPU silenced with a0 already the guard buffer (the routine changes only v0);
        // the guard that follows uses that a0.
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSpuVolumesOff, 0xBFC06E1C);
    RESUME(0xBFC06E1C)
        RUN(2);
        CALL(kSaveRegisters, 0xBFC06E24);
    RESUME(0xBFC06E24)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06E34);
    NOT_TAKEN(0xBFC06E2C)
        RUN(2);
        r[A0] = kFailKernel;
        CALL(kBootFailure, 0xBFC06E34);
    RESUME(0xBFC06E34)
        // POST 7, the intro shell (it returns here; the intro skip answers it at once).
        RUN(1);
        r[V0] = 7;
        STORE8(r[S0] + kPostOffset, 7);
        RUN(2);
        r[A0] = kShellArgument;
        CALL(kShellStart, 0xBFC06E44);
    RESUME(0xBFC06E44)
        // POST 8, both interrupt registers cleared, the CD-ROM started.
        RUN(1);
        r[V0] = 8;
        STORE8(r[S0] + kPostOffset, 8);
        STORE32(r[S0] + kIMaskOffset, 0);
        STORE32(r[S0] + kIStatOffset, 0);
        RUN(2);
        CALL(kCdromStart, 0xBFC06E5C);
    RESUME(0xBFC06E5C)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06E68);
    RESUME(0xBFC06E68)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06E78);
    NOT_TAKEN(0xBFC06E70)
        RUN(2);
        r[A0] = kFailCdrom;
        CALL(kBootFailure, 0xBFC06E78);
    RESUME(0xBFC06E78)
        // The post-boot hook, its message.
        RUN(2);
        CALL(kPostBootHook, 0xBFC06E80);
    RESUME(0xBFC06E80)
        RUN(3);
        r[A0] = kPostBootFormat;
        CALL(kFormattedPrint, 0xBFC06E8C);
    RESUME(0xBFC06E8C)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06E98);
    RESUME(0xBFC06E98)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06EA8);
    NOT_TAKEN(0xBFC06EA0)
        RUN(2);
        r[A0] = kFailPostBoot;
        CALL(kBootFailure, 0xBFC06EA8);
    RESUME(0xBFC06EA8)
        // POST 9.
        RUN(1);
        r[V0] = 9;
        STORE8(r[S0] + kPostOffset, 9);
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06EBC);
    RESUME(0xBFC06EBC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06ECC);
    NOT_TAKEN(0xBFC06EC4)
        RUN(2);
        r[A0] = kFailPost9;
        CALL(kBootFailure, 0xBFC06ECC);
    RESUME(0xBFC06ECC)
        // The configuration file (path A).
        RUN(1);
        r[A0] = LOAD32(r[SP] + kBootPathASlot);
        RUN(4);
        r[A1] = kOpenRead;
        r[T2] = kB0Vector;
        r[T1] = kOpenCall;
        CALL(r[T2], 0xBFC06EE4);
    RESUME(0xBFC06EE4)
        STORE32(r[SP] + kBootConfigFd, r[V0]);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0xBFC06F14);
    NOT_TAKEN(0xBFC06EF0)
        RUN(2);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06EF8);
    RESUME(0xBFC06EF8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06F08);
    NOT_TAKEN(0xBFC06F00)
        RUN(2);
        r[A0] = kFailNoConfig;
        CALL(kBootFailure, 0xBFC06F08);
    RESUME(0xBFC06F08)
        // Not there: no argument text, the defaults.
        RUN(1);
        STORE32(kBootArguments, 0);
        RUN(1);
        GOTO(0xBFC07130);
    RESUME(0xBFC06F14)
        RUN(2);
        r[A0] = kConfigOpenedFormat;
        r[A1] = LOAD32(r[SP] + kBootPathASlot);
        RUN(1);
        CALL(kFormattedPrint, 0xBFC06F24);
    RESUME(0xBFC06F24)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06F30);
    RESUME(0xBFC06F30)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06F40);
    NOT_TAKEN(0xBFC06F38)
        RUN(2);
        r[A0] = kFailConfigOpen;
        CALL(kBootFailure, 0xBFC06F40);
    RESUME(0xBFC06F40)
        // The text, at most 2,048 bytes.
        RUN(1);
        r[A0] = LOAD32(r[SP] + kBootConfigFd);
        RUN(5);
        r[A1] = kConfigText;
        r[A2] = kHeaderBytes;
        r[T2] = kB0Vector;
        r[T1] = kReadCall;
        CALL(r[T2], 0xBFC06F5C);
    RESUME(0xBFC06F5C)
        // Nothing read takes the defaults at once (the file stays open). A negative count (a read
        // error) is taken the same way: the terminator would land before the buffer.
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0xBFC07130);
    NOT_TAKEN(0xBFC06F64)
        RUN(1);
        STORE8(kConfigText + r[V0], 0);
        r[A0] = LOAD32(r[SP] + kBootConfigFd);
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kCloseCall;
        CALL(r[T2], 0xBFC06F7C);
    RESUME(0xBFC06F7C)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06F88);
    RESUME(0xBFC06F88)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06F98);
    NOT_TAKEN(0xBFC06F90)
        RUN(2);
        r[A0] = kFailConfigRead;
        CALL(kBootFailure, 0xBFC06F98);
    RESUME(0xBFC06F98)
        // The record cleared, the path and the argument text emptied: a missing key leaves 0.
        RUN(4);
        r[A0] = kBootConfig;
        r[A1] = 0;
        r[A2] = 12;
        CALL(kBlockFill, 0xBFC06FA8);
    RESUME(0xBFC06FA8)
        RUN(1);
        STORE8(kBootPath, 0);
        STORE8(kBootArguments, 0);
        RUN(3);
        r[A0] = kBootConfigThreads;
        r[A1] = kThreadsKey;
        CALL(kConfigKey, 0xBFC06FC0);
    RESUME(0xBFC06FC0)
        RUN(4);
        r[A0] = kBootConfigEvents;
        r[A1] = kEventsKey;
        CALL(kConfigKey, 0xBFC06FD0);
    RESUME(0xBFC06FD0)
        RUN(4);
        r[A0] = kBootConfigStack;
        r[A1] = kStackKey;
        CALL(kConfigKey, 0xBFC06FE0);
    RESUME(0xBFC06FE0)
        // The boot line: a0 walks the text, a1 the key, t1 and t2 the line ends.
        RUN(6);
        r[A0] = kConfigText;
        r[A1] = kBootKey;
        r[T1] = 10;
        r[T2] = 13;
    RESUME(0xBFC06FF8)
        RUN(2);
        r[A2] = kBootKeyLength;
        CALL(kBootBoundedCompare, 0xBFC07000);
    RESUME(0xBFC07000)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07030);
    RESUME(0xBFC07008)
        // Not at this line's start: on to the byte after the next line end.
        r[V1] = LOAD8U(r[A0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC07128);
    NOT_TAKEN(0xBFC07018)
        r[A0] += 1;
        RUN(2);
        GOTO_IF(r[V1] == r[T1], 0xBFC06FF8);
    NOT_TAKEN(0xBFC07020)
        RUN(2);
        GOTO_IF(r[V1] == r[T2], 0xBFC06FF8);
    NOT_TAKEN(0xBFC07028)
        RUN(2);
        GOTO(0xBFC07008);
    RESUME(0xBFC07030)
        // White space, then the equals sign (or the end of the text).
        RUN(1);
        r[A1] = r[A0] + kBootKeyLength;
    RESUME(0xBFC07034)
        r[A3] = LOAD8U(r[A1]);
        RUN(4);
        r[A1] += 1;
        GOTO_IF(r[A3] == '=' || r[A3] == 0, 0xBFC07060);
    NOT_TAKEN(0xBFC07048)
        RUN(2);
        r[A0] = r[A3];
        CALL(kIsSpace, 0xBFC07050);
    RESUME(0xBFC07050)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC07034);
    NOT_TAKEN(0xBFC07058)
        RUN(2);
        GOTO(0xBFC07128);
    RESUME(0xBFC07060)
        // The path into its 128-byte buffer: leading white space skipped, up to a space, a tab or
        // the line's end. It is kept to 127 characters, so a long line cannot run into the guard
        // buffer after it; a path cut short fails to open like any wrong path.
        RUN(2);
        r[A2] = kBootPath;
        r[T0] = 0;
    RESUME(0xBFC07068)
        r[A3] = LOAD8U(r[A1]);
        RUN(3);
        r[A1] += 1;
        GOTO_IF(r[T0] != 0, 0xBFC07088);
    NOT_TAKEN(0xBFC07078)
        RUN(2);
        r[A0] = r[A3];
        CALL(kIsSpace, 0xBFC07080);
    RESUME(0xBFC07080)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC07068);
    RESUME(0xBFC07088)
        RUN(6);
        GOTO_IF(r[A3] == 10 || r[A3] == 13 || r[A3] == 0, 0xBFC070C4);
    NOT_TAKEN(0xBFC070A0)
        RUN(4);
        GOTO_IF(r[A3] == ' ' || r[A3] == '\t', 0xBFC070D0);
    NOT_TAKEN(0xBFC070B0)
        STORE8(r[A2], r[A3]);
        RUN(4);
        r[A2] += r[A2] < kBootPathLast ? 1 : 0;
        r[T0] = 1;
        GOTO(0xBFC07068);
    RESUME(0xBFC070C4)
        RUN(1);
        STORE8(r[A2], 0);
        RUN(1);
        GOTO(0xBFC07110);
    RESUME(0xBFC070D0)
        // The rest of the line, at most 127 characters, to 0x180.
        STORE8(r[A2], 0);
        RUN(1);
        r[A2] = kBootArguments;
    RESUME(0xBFC070D8)
        r[V1] = LOAD8U(r[A1]);
        RUN(6);
        GOTO_IF(r[V1] == 0 || r[V1] == r[T1] || r[V1] == r[T2], 0xBFC0710C);
    NOT_TAKEN(0xBFC070F4)
        RUN(2);
        GOTO_IF(r[A2] == kBootArgumentsLast, 0xBFC0710C);
    NOT_TAKEN(0xBFC070FC)
        STORE8(r[A2], r[V1]);
        RUN(3);
        r[A1] += 1;
        r[A2] += 1;
        GOTO(0xBFC070D8);
    RESUME(0xBFC0710C)
        STORE8(r[A2], 0);
    RESUME(0xBFC07110)
        RUN(3);
        r[A0] = kBootLineFormat;
        r[A1] = kBootPath;
        CALL(kFormattedPrint, 0xBFC0711C);
    RESUME(0xBFC0711C)
        RUN(3);
        r[A0] = kArgumentFormat;
        r[A1] = kBootArguments;
        CALL(kFormattedPrint, 0xBFC07128);
    RESUME(0xBFC07128)
        RUN(2);
        GOTO(0xBFC07158);
    RESUME(0xBFC07130)
        // The defaults: the ROM's record and path B.
        RUN(1);
        r[V0] = LOAD32(kDefaultConfig + 0);
        r[V1] = LOAD32(kDefaultConfig + 4);
        r[A0] = LOAD32(kDefaultConfig + 8);
        STORE32(kBootConfigThreads, r[V0]);
        STORE32(kBootConfigEvents, r[V1]);
        STORE32(kBootConfigStack, r[A0]);
        RUN(2);
        r[A0] = kBootPath;
        r[A1] = LOAD32(r[SP] + kBootPathBSlot);
        CALL(kBootCopy, 0xBFC07158);
    RESUME(0xBFC07158)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC07164);
    RESUME(0xBFC07164)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07174);
    NOT_TAKEN(0xBFC0716C)
        RUN(2);
        r[A0] = kFailSecondSetup;
        CALL(kBootFailure, 0xBFC07174);
    RESUME(0xBFC07174)
        RUN(3);
        r[A0] = kConfigFormat;
        CALL(kFormattedPrint, 0xBFC07180);
    RESUME(0xBFC07180)
        RUN(5);
        r[A0] = kKernelHeap;
        r[A1] = kKernelHeapBytes;
        r[T2] = kC0Vector;
        r[T1] = kHeapSetupCall;
        CALL(r[T2], 0xBFC07194);
    RESUME(0xBFC07194)
        RUN(2);
        CALL(kChainTableSetup, 0xBFC0719C);
    RESUME(0xBFC0719C)
        RUN(4);
        r[A0] = 0;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC01;
        CALL(r[T2], 0xBFC071AC);
    RESUME(0xBFC071AC)
        RUN(4);
        r[A0] = 3;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC0C;
        CALL(r[T2], 0xBFC071BC);
    RESUME(0xBFC071BC)
        RUN(1);
        r[A0] = LOAD32(kBootConfigEvents);
        RUN(2);
        CALL(kEventTableSetup, 0xBFC071CC);
    RESUME(0xBFC071CC)
        RUN(1);
        r[A1] = LOAD32(kBootConfigThreads);
        RUN(2);
        r[A0] = 1;
        CALL(kThreadTablesSetup, 0xBFC071DC);
    RESUME(0xBFC071DC)
        RUN(4);
        r[A0] = 1;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC00;
        CALL(r[T2], 0xBFC071EC);
    RESUME(0xBFC071EC)
        // The CD-ROM layer set up.
        RUN(2);
        CALL(kCdromSetup, 0xBFC071F4);
    RESUME(0xBFC071F4)
        RUN(4);
        r[A0] = kBootPathFormat;
        r[A1] = kBootPath;
        CALL(kFormattedPrint, 0xBFC07204);
    RESUME(0xBFC07204)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC07210);
    RESUME(0xBFC07210)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07220);
    NOT_TAKEN(0xBFC07218)
        RUN(2);
        r[A0] = kFailBeforeLoad;
        CALL(kBootFailure, 0xBFC07220);
    RESUME(0xBFC07220)
        // User RAM cleared from 0x10000 up to this frame, through the uncached view.
        RUN(6);
        r[A0] = kUserRamClear;
        r[A1] = 0;
        r[A2] = (r[SP] & 0x3FFFFFFF) - 0x10000;
        CALL(kKernelFill, 0xBFC07238);
    RESUME(0xBFC07238)
        // The executable.
        RUN(4);
        r[A0] = kBootPath;
        r[A1] = kBootRecord;
        CALL(kLoadByName, 0xBFC07248);
    RESUME(0xBFC07248)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC07258);
    NOT_TAKEN(0xBFC07250)
        RUN(2);
        r[A0] = kFailLoad;
        CALL(kBootFailure, 0xBFC07258);
    RESUME(0xBFC07258)
        // What was loaded; the stack the configuration gives, size 0.
        RUN(2);
        r[A1] = LOAD32(kBootRecord + kRecEntry);
        r[A2] = LOAD32(kBootRecord + kRecText);
        r[A3] = LOAD32(kBootRecord + kRecTextSize);
        RUN(2);
        r[A0] = kExeInfoFormat;
        CALL(kFormattedPrint, 0xBFC07274);
    RESUME(0xBFC07274)
        RUN(2);
        r[A1] = LOAD32(kBootRecord + kRecEntry);
        r[A2] = LOAD32(kBootConfigStack);
        RUN(2);
        r[A0] = kExeStackFormat;
        CALL(kFormattedPrint, 0xBFC0728C);
    RESUME(0xBFC0728C)
        RUN(1);
        r[A1] = LOAD32(kBootConfigStack);
        RUN(1);
        STORE32(kBootRecord + kRecStackBase, r[A1]);
        STORE32(kBootRecord + kRecStackSize, 0);
        RUN(3);
        r[A0] = kExeStackSetFormat;
        r[A2] = 0;
        CALL(kFormattedPrint, 0xBFC072AC);
    RESUME(0xBFC072AC)
        // Interrupts off.
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(2);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC072BC);
    RESUME(0xBFC072BC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC072CC);
    NOT_TAKEN(0xBFC072C4)
        RUN(2);
        r[A0] = kFailBeforeStart;
        CALL(kBootFailure, 0xBFC072CC);
    RESUME(0xBFC072CC)
        // The start wrapper (display on, then the executable).
        RUN(4);
        r[A0] = kBootRecord;
        r[A1] = 1;
        r[A2] = 0;
        CALL(kStartWrapper, 0xBFC072DC);
    RESUME(0xBFC072DC)
        // The executable returned.
        RUN(3);
        r[A0] = kExeReturnedFormat;
        CALL(kFormattedPrint, 0xBFC072E8);
    RESUME(0xBFC072E8)
        RUN(2);
        r[A0] = kFailReturned;
        CALL(kBootFailure, 0xBFC072F0);
    ROUTINE_END
}


// Start wrapper: interrupts on and off again with no check between (SR bit 10 stays set),
// the display on, then the execute routine with a1 and a2 as they came; its return, if
// any, goes to the boot sequence's caller of this wrapper.
BIOS_ROUTINE(VireZAZI, 1FC06C54, 10)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A3] = r[A0];
        r[A0] = 2;
        SYSCALL();
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(2);
        STORE32(kGpuControl, kGpuDisplayOn);
        RUN(2);
        r[A0] = r[A3];  // in the delay slot of the jump
        JUMP(kExecute);
    ROUTINE_END
}

// Shell start: the shell image copied from the ROM to 0x80030000 in pieces of at most
// 0x8000 bytes (s0 destination, s1 source, the bytes left in the frame at +16), the
// instruction cache flushed, then the shell entered through t9 with a0 = the argument kept
// in s2 and ra as this routine's caller gave it, so the shell's return goes straight back.
BIOS_ROUTINE(VireZAZI, 1FC074DC, 39, 0xBFC07510, 0xBFC07518, 0xBFC07520, 0xBFC07540, 0xBFC07548, 0xBFC0754C,
             0xBFC0755C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 40, r[S2]);
        STORE32(r[SP] + 44, r[RA]);
        RUN(6);
        r[S2] = r[A0];
        r[S1] = kShellRom;
        r[S0] = kShellRun;
        r[A2] = kShellBytesToCopy;
        r[V0] = r[A2] <= kShellChunk ? 1 : 0;
        RUN(1);
        STORE32(r[SP] + 16, r[A2]);  // in the delay slot of the jump to the test
        GOTO(0xBFC07548);
    RESUME(0xBFC07510)
        // v0: the bytes left fit one piece.
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC07520);
    RESUME(0xBFC07518)
        RUN(2);
        r[A2] = kShellChunk;
    RESUME(0xBFC07520)
        RUN(1);
        r[A0] = r[S0];
        r[V0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[A1] = r[S1];
        r[S0] += r[A2];
        r[S1] += r[A2];
        r[V0] -= r[A2];
        STORE32(r[SP] + 16, r[V0]);  // in the delay slot of the call
        CALL(kBlockCopy, 0xBFC07540);
    RESUME(0xBFC07540)
        r[A2] = LOAD32(r[SP] + 16);
        RUN(1);
        r[V0] = r[A2] <= kShellChunk ? 1 : 0;
    RESUME(0xBFC07548)
        RUN(1);
        GOTO_IF(r[A2] != 0, 0xBFC07510);
    RESUME(0xBFC0754C)
        RUN(4);
        CALL(kCacheFlush, 0xBFC0755C);
    RESUME(0xBFC0755C)
        r[RA] = LOAD32(r[SP] + 44);
        RUN(1);
        r[A0] = r[S2];
        r[S0] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 36);
        r[S2] = LOAD32(r[SP] + 40);
        RUN(2);
        r[T9] = kShellRun;
        r[SP] += 48;  // in the delay slot of the jump
        JUMP(r[T9]);
    ROUTINE_END
}
