// The BIOS main program and what sits beside it in the ROM: main itself, the code after its
// last call, the exit path that runs the exit handlers before terminating, the boot entry
// that builds the two boot paths, the boot configuration record's setter and getter, the
// two expansion-port hooks, and two small routines of the reset and boot code (silencing
// the SPU's output, the boot-failure report).
#include "translated_bios/boot_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// The boot entry keeps 0xBFC10000 in v1 and forms the ROM string addresses from it.
constexpr u32 kRomStrings = 0xBFC10000;

} // namespace

// Main: progress on the POST port, the SPU silenced, the pre-boot hook offered, then the
// boot entry with ra = the routine after main (s0 holds the POST port's base throughout).
BIOS_ROUTINE(VireZAZI, 1FC00144, 22, 0xBFC00178, 0xBFC00180, 0xBFC00190)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        STORE32(kLowWord68, 0xFF);
        STORE32(kLowWord64, 0);
        RUN(2);
        r[S0] = 0xBF800000;
        r[V0] = kPostMainStart;
        STORE8(r[S0] + (kPostPort & 0xFFFF), kPostMainStart);
        RUN(4);
        CALL(kSpuVolumesOff, 0xBFC00178);
    RESUME(0xBFC00178)
        RUN(2);
        CALL(kPreBootHook, 0xBFC00180);
    RESUME(0xBFC00180)
        RUN(1);
        r[V0] = kPostMainHooked;
        STORE8(r[S0] + (kPostPort & 0xFFFF), kPostMainHooked);
        RUN(2);
        CALL(kReturnAtOnce, 0xBFC00190);
    RESUME(0xBFC00190)
        RUN(2);
        STORE32(kDeviceSetupArgument, 0);  // in the delay slot of the call
        CALL(kBootEntry, kAfterMain);
    ROUTINE_END
}

// Clears the word that the word at 0x4B88 points to.
BIOS_ROUTINE(VireZAZI, 1FC0019C, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kErrnoPointer);
        RUN(2);
        STORE32(r[V0], 0);
        RETURN();
    ROUTINE_END
}

// The exit path: each exit handler with its argument (the count byte read again before
// every comparison, the index kept to 8 bits), the empty table of further exit functions
// from its last entry to its first, then terminate with the status kept in the caller's
// argument slot. s0 = index, s1 = table start, s2 = its end, s3 = entries left.
BIOS_ROUTINE(VireZAZI, 1FC00084, 48, 0xBFC000B8, 0xBFC000CC, 0xBFC000E4, 0xBFC000E8, 0xBFC000F0, 0xBFC000FC,
             not_taken(0xBFC00104), 0xBFC00118, 0xBFC00120, 0xBFC00134, 0xBFC0013C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 28, r[S2]);
        STORE32(r[SP] + 32, r[S3]);
        STORE32(r[SP] + 36, r[RA]);
        STORE32(r[SP] + 40, r[A0]);
        r[V0] = LOAD8U(kExitHandlerCount);
        RUN(5);
        r[S0] = 0;
        GOTO_IF(r[V0] == 0, 0xBFC000E4);
    RESUME(0xBFC000B8)
        r[V0] = r[S0] << 2;
        RUN(1);
        r[V1] = LOAD32(kExitHandlerFunctions + r[V0]);
        r[A0] = LOAD32(kExitHandlerArguments + r[V0]);
        RUN(2);
        r[S0] += 1;
        CALL(r[V1], 0xBFC000CC);
    RESUME(0xBFC000CC)
        r[S0] &= 0xFF;
        RUN(1);
        r[V0] = LOAD8U(kExitHandlerCount);
        RUN(4);
        r[V0] = r[S0] < r[V0] ? 1 : 0;
        GOTO_IF(r[V0] != 0, 0xBFC000B8);
    RESUME(0xBFC000E4)
        RUN(1);
        r[S1] = kExitTable & 0xFFFF0000;
    RESUME(0xBFC000E8)
        RUN(2);
        r[S1] = kExitTable;
        r[S2] = kExitTableEnd & 0xFFFF0000;
    RESUME(0xBFC000F0)
        RUN(3);
        r[S2] = kExitTableEnd;
        r[S3] = sra32(r[S2] - r[S1], 2);
    RESUME(0xBFC000FC)
        RUN(2);
        GOTO_IF(r[S3] == 0, 0xBFC0013C);
    NOT_TAKEN(0xBFC00104)
        r[S3] -= 1;
        r[V0] = r[S1] + (r[S3] << 2);
        RUN(3);
        r[V1] = LOAD32(r[V0]);
        RUN(1);
    RESUME(0xBFC00118)
        RUN(2);
        GOTO_IF(r[V1] == 0, 0xBFC000FC);
    RESUME(0xBFC00120)
        RUN(5);
        CALL(r[V1], 0xBFC00134);
    RESUME(0xBFC00134)
        RUN(2);
        GOTO(0xBFC000FC);
    RESUME(0xBFC0013C)
        RUN(1);
        r[A0] = LOAD32(r[SP] + 40);
        CALL(kTerminate, kBiosMain);
    ROUTINE_END
}

// The boot entry: path A = boot device + configuration file, path B = boot device +
// default executable, on a 184-byte frame; then the boot sequence with ra = the next
// routine. The copy and the append change only v0, a0 and a1, so v1 survives them.
BIOS_ROUTINE(VireZAZI, 1FC07390, 20, 0xBFC073A8, 0xBFC073B8, 0xBFC073C4, 0xBFC073D4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kBootEntryFrame;
        STORE32(r[SP] + kBootEntryFrame - 4, r[RA]);
        RUN(4);
        r[V1] = kRomStrings;
        r[A1] = r[V1] + (kBootDevice - kRomStrings);
        r[A0] = r[SP] + kBootPathA;
        CALL(kBootCopy, 0xBFC073A8);
    RESUME(0xBFC073A8)
        RUN(4);
        r[A0] = r[SP] + kBootPathA;
        r[A1] = r[V1] + (kConfigFileName - kRomStrings);
        CALL(kBootAppend, 0xBFC073B8);
    RESUME(0xBFC073B8)
        RUN(3);
        r[A0] = r[SP] + kBootPathB;
        r[A1] = r[V1] + (kBootDevice - kRomStrings);
        CALL(kBootCopy, 0xBFC073C4);
    RESUME(0xBFC073C4)
        RUN(4);
        r[A0] = r[SP] + kBootPathB;
        r[A1] = r[V1] + (kDefaultExeName - kRomStrings);
        CALL(kBootAppend, 0xBFC073D4);
    RESUME(0xBFC073D4)
        RUN(3);
        r[A0] = r[SP] + kBootPathA;
        r[A1] = r[SP] + kBootPathB;
        CALL(kBootSequence, kBootConfigSet);
    ROUTINE_END
}

// The boot configuration record: a0 event count, a1 thread count, a2 stack top.
BIOS_ROUTINE(VireZAZI, 1FC073E0, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kBootConfigThreads, r[A1]);
        STORE32(kBootConfigEvents, r[A0]);
        RUN(2);
        STORE32(kBootConfigStack, r[A2]);  // in the delay slot of the return
        RETURN();
    ROUTINE_END
}

// And back: the three words stored where a2, a0 and a1 point, in that order.
BIOS_ROUTINE(VireZAZI, 1FC073F8, 11)
{
    ROUTINE_BEGIN
        RUN(1);
        {
            u32 stack = LOAD32(kBootConfigStack);
            RUN(1);
            STORE32(r[A2], stack);
        }
        {
            u32 events = LOAD32(kBootConfigEvents);
            RUN(1);
            STORE32(r[A0], events);
        }
        {
            u32 threads = LOAD32(kBootConfigThreads);
            RUN(2);
            STORE32(r[A1], threads);  // in the delay slot of the return
        }
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC07424, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The expansion-port hooks, one algorithm at two sets of addresses: on an image whose first
// word is the value 0xBFC00000, an identification string in expansion region 1 equal to the
// ROM's (terminator included) sends the guest to the hook's entry word with ra unchanged.
// a0/a1 walk the two strings, v0/v1 hold their bytes.
#define EXPANSION_HOOK(pointers, loop, loop_test, matched, done, id, entry)                                    \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(1);                                                                                            \
            r[V1] = kResetVector;                                                                              \
            r[V0] = LOAD32(kResetVector);                                                                      \
            RUN(3);                                                                                            \
            GOTO_IF(r[V0] != r[V1], done);                                                                     \
        RESUME(pointers)                                                                                       \
            RUN(3);                                                                                            \
            r[A0] = kExpansionId;                                                                              \
            r[A1] = id;                                                                                        \
        RESUME(loop)                                                                                           \
            r[V0] = LOAD8S(r[A0]);                                                                             \
            r[V1] = LOAD8S(r[A1]);                                                                             \
            RUN(3);                                                                                            \
            r[A0] += 1;                                                                                        \
            r[A1] += 1;                                                                                        \
            GOTO_IF(r[V0] != r[V1], done);                                                                     \
        RESUME(loop_test)                                                                                      \
            RUN(2);                                                                                            \
            GOTO_IF(r[V0] != 0, loop);                                                                         \
        RESUME(matched)                                                                                        \
            RUN(1);                                                                                            \
            r[T9] = LOAD32(entry);                                                                             \
            RUN(3);                                                                                            \
            JUMP(r[T9]);                                                                                       \
        RESUME(done)                                                                                           \
            RUN(2);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC0742C, 22, 0xBFC07440, 0xBFC0744C, 0xBFC07460, 0xBFC07468, 0xBFC0747C)
EXPANSION_HOOK(0xBFC07440, 0xBFC0744C, 0xBFC07460, 0xBFC07468, 0xBFC0747C, kPreBootHookId, kPreBootHookEntry)

BIOS_ROUTINE(VireZAZI, 1FC07484, 22, 0xBFC07498, 0xBFC074A4, 0xBFC074B8, 0xBFC074C0, 0xBFC074D4)
EXPANSION_HOOK(0xBFC07498, 0xBFC074A4, 0xBFC074B8, 0xBFC074C0, 0xBFC074D4, kPostBootHookId, kPostBootHookEntry)

// The SPU silenced: four half-word stores of 0, reverb right and left, main right and left;
// nothing else.
BIOS_ROUTINE(VireZAZI, 1FC069F4, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(kSpuReverbVolumeRight, 0);
        STORE16(kSpuReverbVolumeLeft, 0);
        STORE16(kSpuMainVolumeRight, 0);
        RUN(2);
        STORE16(kSpuMainVolumeLeft, 0);  // in the delay slot of the return
        RETURN();
    ROUTINE_END
}

// The boot-failure report: 0x0F on the POST port, then A0:A1h with the class letter and the
// failure code. The return address it passes is the next routine's entry: the kernel call
// is not expected back.
BIOS_ROUTINE(VireZAZI, 1FC06A10, 10)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[A1] = r[A0];
        STORE8(kPostPort, kPostMainStart);
        RUN(4);
        r[T2] = kA0Vector;
        r[A0] = kBootFailureClass;
        r[T1] = kBootFailureCall;
        CALL(r[T2], kHandlerChainSetup);
    ROUTINE_END
}
