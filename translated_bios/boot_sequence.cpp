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
// slots and the configuration file's descriptor at +88. The named return addresses of the
// shell, the CD-ROM start and the second CD-ROM layer set-up fix where those calls stand:
// the reading of a configuration file that opened lies after the boot's last step
// (0xBFC07148 to the end of the range) and comes back to the guard after the defaults.
BIOS_ROUTINE(VireZAZI, 1FC06C7C, 442, 0xBFC06CC0, 0xBFC06CC8, 0xBFC06CD8, 0xBFC06CE0, 0xBFC06CF0, 0xBFC06CFC,
             0xBFC06D08, 0xBFC06D18, 0xBFC06D30, 0xBFC06D4C, 0xBFC06D60, 0xBFC06D74, 0xBFC06D88, 0xBFC06DC8,
             0xBFC06DE4, 0xBFC06DF0, 0xBFC06E08, 0xBFC06E20, 0xBFC06E38, 0xBFC06E50, 0xBFC06E68, 0xBFC06E78,
             0xBFC06E80, 0xBFC06E88, 0xBFC06E90, 0xBFC06EA8, 0xBFC06EBC, 0xBFC06EC8, 0xBFC06ED0, 0xBFC06ED8,
             0xBFC06EE0, 0xBFC06EEC, 0xBFC06EF8, 0xBFC06F00, 0xBFC06F08, 0xBFC06F1C, 0xBFC06F24, 0xBFC06F2C,
             0xBFC06F48, 0xBFC06F54, 0xBFC06F60, 0xBFC06F68, 0xBFC06F70, 0xBFC06F78, 0xBFC06FA4, 0xBFC06FB0,
             0xBFC06FB8, 0xBFC06FC0, 0xBFC06FCC, 0xBFC06FE4, 0xBFC06FEC, 0xBFC06FFC, 0xBFC0700C, 0xBFC07020,
             0xBFC07034, 0xBFC07044, 0xBFC0704C, 0xBFC0705C, 0xBFC07068, 0xBFC07070, 0xBFC07078, 0xBFC07090,
             0xBFC070A0, 0xBFC070A8, 0xBFC070B0, 0xBFC070CC, 0xBFC070E4, 0xBFC07104, 0xBFC07114, 0xBFC0711C,
             0xBFC07124, 0xBFC07134, 0xBFC07140, 0xBFC07148, 0xBFC07158, 0xBFC07164, 0xBFC0716C, 0xBFC07174,
             0xBFC07190, 0xBFC07198, 0xBFC071B0, 0xBFC071BC, 0xBFC071C4, 0xBFC071CC, 0xBFC071DC, 0xBFC071F4,
             0xBFC07204, 0xBFC07214, 0xBFC0722C, 0xBFC07234, 0xBFC0723C, 0xBFC0724C, 0xBFC07254, 0xBFC0725C,
             0xBFC07264, 0xBFC07268, 0xBFC07274, 0xBFC0727C, 0xBFC07284, 0xBFC0728C, 0xBFC07294, 0xBFC0729C,
             0xBFC072AC, 0xBFC072B4, 0xBFC072BC, 0xBFC072D4, 0xBFC072DC, 0xBFC072E4, 0xBFC072F8, 0xBFC07304,
             0xBFC0730C, 0xBFC07328, 0xBFC07330, 0xBFC07340, 0xBFC07344, 0xBFC07350, 0xBFC0735C)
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
        // Both interrupt registers cleared; C0:12h with the word main cleared.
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
        // From here to the shell call the ROM holds 87 instructions, 25 more than the steps'
        // own loads, stores and calls need (the shell's named return address fixes where the
        // call stands); the address and delay-slot instructions between them are charged in
        // the blocks of the steps they stand in.
        RUN(5);
        r[A0] = r[SP] + kBootBanner + 8;
        r[A1] = 0;
        r[A2] = 57;
        CALL(kBlockFill, 0xBFC06D60);
    RESUME(0xBFC06D60)
        RUN(5);
        r[A0] = kBannerFormat;
        r[A1] = r[SP] + kBootBanner;
        CALL(kFormattedPrint, 0xBFC06D74);
    RESUME(0xBFC06D74)
        // POST 6, the SPU silenced.
        RUN(1);
        r[V0] = 6;
        STORE8(r[S0] + kPostOffset, 6);
        RUN(3);
        CALL(kSpuVolumesOff, 0xBFC06D88);
    RESUME(0xBFC06D88)
        // The ROM's default record, then its message (no further arguments set up).
        RUN(3);
        r[V0] = LOAD32(kDefaultConfig + 0);
        r[V1] = LOAD32(kDefaultConfig + 4);
        r[A0] = LOAD32(kDefaultConfig + 8);
        RUN(3);
        STORE32(kBootConfigThreads, r[V0]);
        STORE32(kBootConfigEvents, r[V1]);
        STORE32(kBootConfigStack, r[A0]);
        RUN(4);
        r[A0] = kConfigFormat;
        CALL(kFormattedPrint, 0xBFC06DC8);
    RESUME(0xBFC06DC8)
        RUN(7);
        r[A0] = kKernelHeap;
        r[A1] = kKernelHeapBytes;
        r[T2] = kC0Vector;
        r[T1] = kHeapSetupCall;
        CALL(r[T2], 0xBFC06DE4);
    RESUME(0xBFC06DE4)
        RUN(3);
        CALL(kChainTableSetup, 0xBFC06DF0);
    RESUME(0xBFC06DF0)
        RUN(6);
        r[A0] = 0;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC01;
        CALL(r[T2], 0xBFC06E08);
    RESUME(0xBFC06E08)
        RUN(6);
        r[A0] = 3;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC0C;
        CALL(r[T2], 0xBFC06E20);
    RESUME(0xBFC06E20)
        RUN(2);
        r[A0] = LOAD32(kBootConfigEvents);
        RUN(3);
        CALL(kEventTableSetup, 0xBFC06E38);
    RESUME(0xBFC06E38)
        RUN(2);
        r[A1] = LOAD32(kBootConfigThreads);
        RUN(3);
        r[A0] = 1;
        CALL(kThreadTablesSetup, 0xBFC06E50);
    RESUME(0xBFC06E50)
        RUN(6);
        r[A0] = 1;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC00;
        CALL(r[T2], 0xBFC06E68);
    RESUME(0xBFC06E68)
        // The SPU silenced with a0 already the guard buffer (the routine changes only v0);
        // the guard that follows uses that a0.
        RUN(4);
        r[A0] = kGuardBuffer;
        CALL(kSpuVolumesOff, 0xBFC06E78);
    RESUME(0xBFC06E78)
        RUN(2);
        CALL(kSaveRegisters, 0xBFC06E80);
    RESUME(0xBFC06E80)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06E90);
    RESUME(0xBFC06E88)
        RUN(2);
        r[A0] = kFailKernel;
        CALL(kBootFailure, 0xBFC06E90);
    RESUME(0xBFC06E90)
        // POST 7, the intro shell (it returns here; the intro skip answers it at once).
        RUN(1);
        r[V0] = 7;
        STORE8(r[S0] + kPostOffset, 7);
        RUN(4);
        r[A0] = kShellArgument;
        CALL(kShellStart, 0xBFC06EA8);
    RESUME(0xBFC06EA8)
        // POST 8, both interrupt registers cleared, the CD-ROM started (the second clear in the
        // call's delay slot).
        RUN(1);
        r[V0] = 8;
        STORE8(r[S0] + kPostOffset, 8);
        STORE32(r[S0] + kIMaskOffset, 0);
        RUN(1);
        STORE32(r[S0] + kIStatOffset, 0);
        CALL(kCdromStart, 0xBFC06EBC);
    RESUME(0xBFC06EBC)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06EC8);
    RESUME(0xBFC06EC8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06ED8);
    RESUME(0xBFC06ED0)
        RUN(2);
        r[A0] = kFailCdrom;
        CALL(kBootFailure, 0xBFC06ED8);
    RESUME(0xBFC06ED8)
        // The post-boot hook, its message.
        RUN(2);
        CALL(kPostBootHook, 0xBFC06EE0);
    RESUME(0xBFC06EE0)
        RUN(3);
        r[A0] = kPostBootFormat;
        CALL(kFormattedPrint, 0xBFC06EEC);
    RESUME(0xBFC06EEC)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06EF8);
    RESUME(0xBFC06EF8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06F08);
    RESUME(0xBFC06F00)
        RUN(2);
        r[A0] = kFailPostBoot;
        CALL(kBootFailure, 0xBFC06F08);
    RESUME(0xBFC06F08)
        // POST 9.
        RUN(1);
        r[V0] = 9;
        STORE8(r[S0] + kPostOffset, 9);
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06F1C);
    RESUME(0xBFC06F1C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06F2C);
    RESUME(0xBFC06F24)
        RUN(2);
        r[A0] = kFailPost9;
        CALL(kBootFailure, 0xBFC06F2C);
    RESUME(0xBFC06F2C)
        // The configuration file (path A); where it opens, on at 0xBFC07148.
        RUN(1);
        r[A0] = LOAD32(r[SP] + kBootPathASlot);
        RUN(5);
        r[A1] = kOpenRead;
        r[T2] = kB0Vector;
        r[T1] = kOpenCall;
        CALL(r[T2], 0xBFC06F48);
    RESUME(0xBFC06F48)
        STORE32(r[SP] + kBootConfigFd, r[V0]);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0xBFC07148);
    RESUME(0xBFC06F54)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06F60);
    RESUME(0xBFC06F60)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06F70);
    RESUME(0xBFC06F68)
        RUN(2);
        r[A0] = kFailNoConfig;
        CALL(kBootFailure, 0xBFC06F70);
    RESUME(0xBFC06F70)
        // Not there: no argument text, then the defaults.
        RUN(1);
        STORE32(kBootArguments, 0);
    RESUME(0xBFC06F78)
        // The defaults: the ROM's record and path B (also where an empty file goes).
        RUN(2);
        r[V0] = LOAD32(kDefaultConfig + 0);
        r[V1] = LOAD32(kDefaultConfig + 4);
        r[A0] = LOAD32(kDefaultConfig + 8);
        STORE32(kBootConfigThreads, r[V0]);
        STORE32(kBootConfigEvents, r[V1]);
        STORE32(kBootConfigStack, r[A0]);
        RUN(2);
        r[A0] = kBootPath;
        r[A1] = LOAD32(r[SP] + kBootPathBSlot);
        CALL(kBootCopy, 0xBFC06FA4);
    RESUME(0xBFC06FA4)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC06FB0);
    RESUME(0xBFC06FB0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06FC0);
    RESUME(0xBFC06FB8)
        RUN(2);
        r[A0] = kFailSecondSetup;
        CALL(kBootFailure, 0xBFC06FC0);
    RESUME(0xBFC06FC0)
        RUN(3);
        r[A0] = kConfigFormat;
        CALL(kFormattedPrint, 0xBFC06FCC);
    RESUME(0xBFC06FCC)
        // The kernel set up again with the configured sizes.
        RUN(6);
        r[A0] = kKernelHeap;
        r[A1] = kKernelHeapBytes;
        r[T2] = kC0Vector;
        r[T1] = kHeapSetupCall;
        CALL(r[T2], 0xBFC06FE4);
    RESUME(0xBFC06FE4)
        RUN(2);
        CALL(kChainTableSetup, 0xBFC06FEC);
    RESUME(0xBFC06FEC)
        RUN(4);
        r[A0] = 0;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC01;
        CALL(r[T2], 0xBFC06FFC);
    RESUME(0xBFC06FFC)
        RUN(4);
        r[A0] = 3;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC0C;
        CALL(r[T2], 0xBFC0700C);
    RESUME(0xBFC0700C)
        RUN(2);
        r[A0] = LOAD32(kBootConfigEvents);
        RUN(2);
        CALL(kEventTableSetup, 0xBFC07020);
    RESUME(0xBFC07020)
        RUN(2);
        r[A1] = LOAD32(kBootConfigThreads);
        RUN(2);
        r[A0] = 1;
        CALL(kThreadTablesSetup, 0xBFC07034);
    RESUME(0xBFC07034)
        RUN(4);
        r[A0] = 1;
        r[T2] = kC0Vector;
        r[T1] = kKernelSetupC00;
        CALL(r[T2], 0xBFC07044);
    RESUME(0xBFC07044)
        // The CD-ROM layer set up.
        RUN(2);
        CALL(kCdromSetup, 0xBFC0704C);
    RESUME(0xBFC0704C)
        RUN(4);
        r[A0] = kBootPathFormat;
        r[A1] = kBootPath;
        CALL(kFormattedPrint, 0xBFC0705C);
    RESUME(0xBFC0705C)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC07068);
    RESUME(0xBFC07068)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07078);
    RESUME(0xBFC07070)
        RUN(2);
        r[A0] = kFailBeforeLoad;
        CALL(kBootFailure, 0xBFC07078);
    RESUME(0xBFC07078)
        // User RAM cleared from 0x10000 up to this frame, through the uncached view.
        RUN(6);
        r[A0] = kUserRamClear;
        r[A1] = 0;
        r[A2] = (r[SP] & 0x3FFFFFFF) - 0x10000;
        CALL(kKernelFill, 0xBFC07090);
    RESUME(0xBFC07090)
        // The executable.
        RUN(4);
        r[A0] = kBootPath;
        r[A1] = kBootRecord;
        CALL(kLoadByName, 0xBFC070A0);
    RESUME(0xBFC070A0)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC070B0);
    RESUME(0xBFC070A8)
        RUN(2);
        r[A0] = kFailLoad;
        CALL(kBootFailure, 0xBFC070B0);
    RESUME(0xBFC070B0)
        // What was loaded; the stack the configuration gives, size 0.
        RUN(2);
        r[A1] = LOAD32(kBootRecord + kRecEntry);
        r[A2] = LOAD32(kBootRecord + kRecText);
        r[A3] = LOAD32(kBootRecord + kRecTextSize);
        RUN(2);
        r[A0] = kExeInfoFormat;
        CALL(kFormattedPrint, 0xBFC070CC);
    RESUME(0xBFC070CC)
        RUN(2);
        r[A1] = LOAD32(kBootRecord + kRecEntry);
        r[A2] = LOAD32(kBootConfigStack);
        RUN(2);
        r[A0] = kExeStackFormat;
        CALL(kFormattedPrint, 0xBFC070E4);
    RESUME(0xBFC070E4)
        RUN(1);
        r[A1] = LOAD32(kBootConfigStack);
        RUN(1);
        STORE32(kBootRecord + kRecStackBase, r[A1]);
        STORE32(kBootRecord + kRecStackSize, 0);
        RUN(3);
        r[A0] = kExeStackSetFormat;
        r[A2] = 0;
        CALL(kFormattedPrint, 0xBFC07104);
    RESUME(0xBFC07104)
        // Interrupts off.
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(2);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC07114);
    RESUME(0xBFC07114)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07124);
    RESUME(0xBFC0711C)
        RUN(2);
        r[A0] = kFailBeforeStart;
        CALL(kBootFailure, 0xBFC07124);
    RESUME(0xBFC07124)
        // The start wrapper (display on, then the executable).
        RUN(4);
        r[A0] = kBootRecord;
        r[A1] = 1;
        r[A2] = 0;
        CALL(kStartWrapper, 0xBFC07134);
    RESUME(0xBFC07134)
        // The executable returned.
        RUN(3);
        r[A0] = kExeReturnedFormat;
        CALL(kFormattedPrint, 0xBFC07140);
    RESUME(0xBFC07140)
        RUN(2);
        r[A0] = kFailReturned;
        CALL(kBootFailure, 0xBFC07148);
    RESUME(0xBFC07148)
        // The configuration file opened: its text read and closed, the record, the path and
        // the argument text set from it; then back to the guard after the defaults.
        RUN(2);
        r[A0] = kConfigOpenedFormat;
        r[A1] = LOAD32(r[SP] + kBootPathASlot);
        RUN(1);
        CALL(kFormattedPrint, 0xBFC07158);
    RESUME(0xBFC07158)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC07164);
    RESUME(0xBFC07164)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07174);
    RESUME(0xBFC0716C)
        RUN(2);
        r[A0] = kFailConfigOpen;
        CALL(kBootFailure, 0xBFC07174);
    RESUME(0xBFC07174)
        // The text, at most 2,048 bytes.
        RUN(1);
        r[A0] = LOAD32(r[SP] + kBootConfigFd);
        RUN(5);
        r[A1] = kConfigText;
        r[A2] = kHeaderBytes;
        r[T2] = kB0Vector;
        r[T1] = kReadCall;
        CALL(r[T2], 0xBFC07190);
    RESUME(0xBFC07190)
        // Nothing read takes the defaults at once (the file stays open). A negative count (a read
        // error) is taken the same way: the terminator would land before the buffer.
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0xBFC06F78);
    RESUME(0xBFC07198)
        RUN(1);
        STORE8(kConfigText + r[V0], 0);
        r[A0] = LOAD32(r[SP] + kBootConfigFd);
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kCloseCall;
        CALL(r[T2], 0xBFC071B0);
    RESUME(0xBFC071B0)
        RUN(3);
        r[A0] = kGuardBuffer;
        CALL(kSaveRegisters, 0xBFC071BC);
    RESUME(0xBFC071BC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC071CC);
    RESUME(0xBFC071C4)
        RUN(2);
        r[A0] = kFailConfigRead;
        CALL(kBootFailure, 0xBFC071CC);
    RESUME(0xBFC071CC)
        // The record cleared, the path and the argument text emptied: a missing key leaves 0.
        RUN(4);
        r[A0] = kBootConfig;
        r[A1] = 0;
        r[A2] = 12;
        CALL(kBlockFill, 0xBFC071DC);
    RESUME(0xBFC071DC)
        RUN(1);
        STORE8(kBootPath, 0);
        STORE8(kBootArguments, 0);
        RUN(3);
        r[A0] = kBootConfigThreads;
        r[A1] = kThreadsKey;
        CALL(kConfigKey, 0xBFC071F4);
    RESUME(0xBFC071F4)
        RUN(4);
        r[A0] = kBootConfigEvents;
        r[A1] = kEventsKey;
        CALL(kConfigKey, 0xBFC07204);
    RESUME(0xBFC07204)
        RUN(4);
        r[A0] = kBootConfigStack;
        r[A1] = kStackKey;
        CALL(kConfigKey, 0xBFC07214);
    RESUME(0xBFC07214)
        // The boot line: a0 walks the text, a1 the key, t1 and t2 the line ends.
        RUN(6);
        r[A0] = kConfigText;
        r[A1] = kBootKey;
        r[T1] = 10;
        r[T2] = 13;
    RESUME(0xBFC0722C)
        RUN(2);
        r[A2] = kBootKeyLength;
        CALL(kBootBoundedCompare, 0xBFC07234);
    RESUME(0xBFC07234)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07264);
    RESUME(0xBFC0723C)
        // Not at this line's start: on to the byte after the next line end.
        r[V1] = LOAD8U(r[A0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC0735C);
    RESUME(0xBFC0724C)
        r[A0] += 1;
        RUN(2);
        GOTO_IF(r[V1] == r[T1], 0xBFC0722C);
    RESUME(0xBFC07254)
        RUN(2);
        GOTO_IF(r[V1] == r[T2], 0xBFC0722C);
    RESUME(0xBFC0725C)
        RUN(2);
        GOTO(0xBFC0723C);
    RESUME(0xBFC07264)
        // White space, then the equals sign (or the end of the text).
        RUN(1);
        r[A1] = r[A0] + kBootKeyLength;
    RESUME(0xBFC07268)
        r[A3] = LOAD8U(r[A1]);
        RUN(2);
        r[A1] += 1;  // in the branch's delay slot
        GOTO_IF(r[A3] == '=', 0xBFC07294);
    RESUME(0xBFC07274)
        RUN(2);
        GOTO_IF(r[A3] == 0, 0xBFC07294);
    RESUME(0xBFC0727C)
        RUN(2);
        r[A0] = r[A3];
        CALL(kIsSpace, 0xBFC07284);
    RESUME(0xBFC07284)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC07268);
    RESUME(0xBFC0728C)
        RUN(2);
        GOTO(0xBFC0735C);
    RESUME(0xBFC07294)
        // The path into its 128-byte buffer: leading white space skipped, up to a space, a tab or
        // the line's end. It is kept to 127 characters, so a long line cannot run into the guard
        // buffer after it; a path cut short fails to open like any wrong path.
        RUN(2);
        r[A2] = kBootPath;
        r[T0] = 0;
    RESUME(0xBFC0729C)
        r[A3] = LOAD8U(r[A1]);
        RUN(3);
        r[A1] += 1;
        GOTO_IF(r[T0] != 0, 0xBFC072BC);
    RESUME(0xBFC072AC)
        RUN(2);
        r[A0] = r[A3];
        CALL(kIsSpace, 0xBFC072B4);
    RESUME(0xBFC072B4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC0729C);
    RESUME(0xBFC072BC)
        RUN(6);
        GOTO_IF(r[A3] == 10 || r[A3] == 13 || r[A3] == 0, 0xBFC072F8);
    RESUME(0xBFC072D4)
        RUN(2);
        GOTO_IF(r[A3] == ' ', 0xBFC07304);
    RESUME(0xBFC072DC)
        RUN(2);
        GOTO_IF(r[A3] == '\t', 0xBFC07304);
    RESUME(0xBFC072E4)
        STORE8(r[A2], r[A3]);
        RUN(4);
        r[A2] += r[A2] < kBootPathLast ? 1 : 0;
        r[T0] = 1;
        GOTO(0xBFC0729C);
    RESUME(0xBFC072F8)
        RUN(1);
        STORE8(r[A2], 0);
        RUN(1);
        GOTO(0xBFC07344);
    RESUME(0xBFC07304)
        // The rest of the line, at most 127 characters, to 0x180.
        STORE8(r[A2], 0);
        RUN(1);
        r[A2] = kBootArguments;
    RESUME(0xBFC0730C)
        r[V1] = LOAD8U(r[A1]);
        RUN(6);
        GOTO_IF(r[V1] == 0 || r[V1] == r[T1] || r[V1] == r[T2], 0xBFC07340);
    RESUME(0xBFC07328)
        RUN(2);
        GOTO_IF(r[A2] == kBootArgumentsLast, 0xBFC07340);
    RESUME(0xBFC07330)
        STORE8(r[A2], r[V1]);
        RUN(3);
        r[A1] += 1;
        r[A2] += 1;
        GOTO(0xBFC0730C);
    RESUME(0xBFC07340)
        STORE8(r[A2], 0);
    RESUME(0xBFC07344)
        RUN(3);
        r[A0] = kBootLineFormat;
        r[A1] = kBootPath;
        CALL(kFormattedPrint, 0xBFC07350);
    RESUME(0xBFC07350)
        RUN(3);
        r[A0] = kArgumentFormat;
        r[A1] = kBootArguments;
        CALL(kFormattedPrint, 0xBFC0735C);
    RESUME(0xBFC0735C)
        RUN(2);
        GOTO(0xBFC06FA4);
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
