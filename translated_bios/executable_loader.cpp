// The executable loader for PS-X EXE files: the 2,048-byte header of an open file with its
// execution record, the same by file name, header and text image by name, the start of a
// program from its record, and load-and-execute with its fallback. The header's length is
// checked, and the load by name refuses a text image that does not fit user RAM (the read
// would otherwise wrap round RAM over the kernel): it fails as a short header does.
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {
// User RAM: from the end of the kernel's 64 KiB to the end of the 2 MiB, in any of the
// segments that reach RAM.
constexpr u32 kUserRamStart = 0x10000;
constexpr u32 kRamEnd = 0x200000;

bool text_fits(u32 address, u32 bytes)
{
    const u32 phys = address & 0x1FFFFFFF;
    return address < 0xC0000000 && phys >= kUserRamStart && phys <= kRamEnd && bytes <= kRamEnd - phys;
}
} // namespace

// Header read: the 2,048-byte header of an open file into the header buffer, and its
// execution record (from byte 0x10) copied to the caller's. Nothing else is checked.
BIOS_ROUTINE(VireZAZI, 1FC06324, 22, 0xBFC06348, 0xBFC06354, 0xBFC06368, 0xBFC0636C)
{
    ROUTINE_BEGIN
        // The caller's record kept in the frame; 2,048 bytes into the header buffer.
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[A1]);
        RUN(5);
        r[A1] = kHeaderBuffer;
        r[A2] = kHeaderBytes;
        r[T2] = kB0Vector;
        RUN(1);
        r[T1] = kReadCall;
        CALL(r[T2], 0xBFC06348);
    RESUME(0xBFC06348)
        // Short (or an error): 0, the record untouched.
        RUN(3);
        const bool short_read = static_cast<i32>(r[V0]) < static_cast<i32>(kHeaderBytes);
        r[V0] = 0;
        GOTO_IF(short_read, 0xBFC0636C);
    RESUME(0xBFC06354)
        r[A0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[A1] = kHeaderRecord;
        r[A2] = kRecordBytes;
        CALL(kBlockCopy, 0xBFC06368);
    RESUME(0xBFC06368)
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC0636C)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Header by name: open, header read, close; the header read's answer (0 when the file
// does not open).
BIOS_ROUTINE(VireZAZI, 1FC0637C, 25, 0xBFC0639C, 0xBFC063A4, 0xBFC063B8, 0xBFC063CC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 28, r[A1]);
        RUN(4);
        r[A1] = kOpenRead;
        r[T2] = kB0Vector;
        r[T1] = kOpenCall;
        CALL(r[T2], 0xBFC0639C);
    RESUME(0xBFC0639C)
        // Not opened: 0, nothing to close (the 0 is stored in the branch's delay slot).
        RUN(1);
        r[S0] = r[V0];
        STORE32(r[SP] + 24, 0);
        GOTO_IF(static_cast<i32>(r[V0]) < 0, 0xBFC063CC);
    RESUME(0xBFC063A4)
        RUN(1);
        r[A0] = r[S0];
        r[A1] = LOAD32(r[SP] + 28);
        RUN(3);
        CALL(kHeaderRead, 0xBFC063B8);
    RESUME(0xBFC063B8)
        STORE32(r[SP] + 24, r[V0]);
        RUN(4);
        r[A0] = r[S0];
        r[T2] = kB0Vector;
        r[T1] = kCloseCall;
        CALL(r[T2], 0xBFC063CC);
    RESUME(0xBFC063CC)
        r[V0] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Load by name: open, header read into the caller's record, the text image read to the
// record's text address, close, instruction cache flushed; 1, or 0 when the file does not
// open, its header is short or its text does not fit user RAM (closed first).
BIOS_ROUTINE(VireZAZI, 1FC063E4, 42, 0xBFC06408, not_taken(0xBFC06410), 0xBFC0641C, not_taken(0xBFC06424),
             label(0xBFC0642C), 0xBFC06434, 0xBFC0643C, 0xBFC06454, 0xBFC06464, 0xBFC0646C, 0xBFC06474, 0xBFC06478)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        RUN(5);
        r[S1] = r[A1];
        r[A1] = kOpenRead;
        r[T2] = kB0Vector;
        r[T1] = kOpenCall;
        CALL(r[T2], 0xBFC06408);
    RESUME(0xBFC06408)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(static_cast<i32>(r[V0]) < 0, 0xBFC06474);
    NOT_TAKEN(0xBFC06410)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kHeaderRead, 0xBFC0641C);
    RESUME(0xBFC0641C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC0642C);
    NOT_TAKEN(0xBFC06424)
        // A header: its text image must fit user RAM.
        const u32 text = LOAD32(r[S1] + kRecText);
        const u32 bytes = LOAD32(r[S1] + kRecTextSize);
        GOTO_IF(text_fits(text, bytes), 0xBFC0643C);
    LABEL(0xBFC0642C)
        RUN(2);
        r[A0] = r[S0];
        r[T2] = kB0Vector;
        r[T1] = kCloseCall;
        CALL(r[T2], 0xBFC06434);
    RESUME(0xBFC06434)
        RUN(2);
        GOTO(0xBFC06474);
    RESUME(0xBFC0643C)
        // The text image to the record's own address and size; the count read is not looked at.
        RUN(1);
        r[A0] = r[S0];
        r[A1] = LOAD32(r[S1] + kRecText);
        r[A2] = LOAD32(r[S1] + kRecTextSize);
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kReadCall;
        CALL(r[T2], 0xBFC06454);
    RESUME(0xBFC06454)
        RUN(4);
        r[A0] = r[S0];
        r[T2] = kB0Vector;
        r[T1] = kCloseCall;
        CALL(r[T2], 0xBFC06464);
    RESUME(0xBFC06464)
        // The new text is fetched afresh.
        RUN(2);
        CALL(kCacheFlush, 0xBFC0646C);
    RESUME(0xBFC0646C)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC06478);
    RESUME(0xBFC06474)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC06478)
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// Execute: the caller's registers kept in the record, the bss cleared, the stack set when
// the record gives a base, and a jump to the entry with ra = the resume point below; a
// program that returns gets the caller's registers back and 1.
BIOS_ROUTINE(VireZAZI, 1FC06634, 31, 0xBFC06658, 0xBFC0665C, 0xBFC0666C, 0xBFC06678, 0xBFC06684, 0xBFC06694)
{
    ROUTINE_BEGIN
        // The caller's s0, ra, sp, fp and gp into the record, in that order.
        STORE32(r[A0] + kRecSavedS0, r[S0]);
        STORE32(r[A0] + kRecSavedRa, r[RA]);
        STORE32(r[A0] + kRecSavedSp, r[SP]);
        STORE32(r[A0] + kRecSavedFp, r[FP]);
        STORE32(r[A0] + kRecSavedGp, r[GP]);
        r[V1] = LOAD32(r[A0] + kRecBssSize);
        r[T0] = LOAD32(r[A0] + kRecStackBase);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V1] == 0, 0xBFC0666C);
    RESUME(0xBFC06658)
        r[T1] = LOAD32(r[A0] + kRecBss);
    RESUME(0xBFC0665C)
        // One zero word per pass while the size left, as a signed number, stays above 0.
        OP(addi, V1, V1, -4);
        STORE32(r[T1], 0);
        RUN(1);
        const bool more = static_cast<i32>(r[V1]) > 0;
        OP(addi, T1, T1, 4);
        GOTO_IF(more, 0xBFC0665C);
    RESUME(0xBFC0666C)
        r[T1] = LOAD32(r[S0] + kRecEntry);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC06684);
    RESUME(0xBFC06678)
        r[T2] = LOAD32(r[S0] + kRecStackSize);
        OP(add, SP, T2, T0);
        RUN(1);
        r[FP] = r[SP];
    RESUME(0xBFC06684)
        // gp from the record, the caller's a1 and a2 as the program's a0 and a1.
        r[GP] = LOAD32(r[S0] + kRecGp);
        RUN(3);
        r[A0] = r[A1];
        r[A1] = r[A2];
        CALL(r[T1], 0xBFC06694);
    RESUME(0xBFC06694)
        // The program came back: the caller's registers from the record, 1.
        r[RA] = LOAD32(r[S0] + kRecSavedRa);
        r[SP] = LOAD32(r[S0] + kRecSavedSp);
        r[FP] = LOAD32(r[S0] + kRecSavedFp);
        r[GP] = LOAD32(r[S0] + kRecSavedGp);
        RUN(2);
        r[V0] = 1;
        r[S0] = LOAD32(r[S0] + kRecSavedS0);  // in the delay slot of the return
        RETURN();
    ROUTINE_END
}

// Load and execute: the name normalised (upper case after the device colon, ";1" when it
// carries no version), the named program loaded and run with the stack the caller gives;
// when it fails or returns, the fallback program (name address 0) with the stack fields
// of before; then a message and an endless loop. s0 source, s3 destination, s4 the
// version search, s5 the buffer's end, s2 and s1 the stack base and size.
BIOS_ROUTINE(VireZAZI, 1FC0648C, 84, 0xBFC064B8, 0xBFC064C8, 0xBFC064CC, 0xBFC064D4, 0xBFC064D8, 0xBFC064E4,
             0xBFC064E8, 0xBFC064EC, 0xBFC064F4, 0xBFC064F8, 0xBFC06504, 0xBFC06508, 0xBFC0650C, 0xBFC06514,
             0xBFC06520, 0xBFC06538, 0xBFC06540, 0xBFC0654C, 0xBFC06554, 0xBFC0656C, 0xBFC06570, 0xBFC06578,
             0xBFC06580, 0xBFC0658C, 0xBFC06594, 0xBFC065A0, 0xBFC065A8, 0xBFC065C8, 0xBFC065D4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 80;
        STORE32(r[SP] + 52, r[S0]);
        STORE32(r[SP] + 56, r[S1]);
        STORE32(r[SP] + 60, r[S2]);
        STORE32(r[SP] + 64, r[S3]);
        STORE32(r[SP] + 68, r[S4]);
        STORE32(r[SP] + 72, r[S5]);
        STORE32(r[SP] + 76, r[RA]);
        RUN(3);
        r[S2] = r[A1];
        r[S1] = r[A2];
        r[S0] = r[A0];
        r[S3] = r[SP] + 16;
        r[S5] = r[SP] + 16 + 36;
    RESUME(0xBFC064B8)
        // The name into the 36-byte buffer: unchanged up to the first colon...
        r[V0] = LOAD8U(r[S0]);
        RUN(3);
        GOTO_IF(r[V0] == ':', 0xBFC064D8);
    RESUME(0xBFC064C8)
        RUN(1);
        GOTO_IF(r[S3] == r[S5], 0xBFC06570);
    RESUME(0xBFC064CC)
        STORE8(r[S3], r[V0]);
        RUN(1);
        r[S0] += 1;
        r[S3] += 1;
        GOTO_IF(r[V0] == 0, 0xBFC064F4);
    RESUME(0xBFC064D4)
        RUN(1);
        GOTO(0xBFC064B8);
    RESUME(0xBFC064D8)
        // ...and from it on, colon included, lower-case letters made upper case.
        r[V0] = LOAD8U(r[S0]);
        RUN(2);
        GOTO_IF(r[S3] == r[S5], 0xBFC06570);
    RESUME(0xBFC064E4)
        RUN(1);
        GOTO_IF(r[V0] - 'a' >= 26, 0xBFC064EC);
    RESUME(0xBFC064E8)
        RUN(1);
        r[V0] &= 0xDF;
    RESUME(0xBFC064EC)
        STORE8(r[S3], r[V0]);
        RUN(1);
        r[S0] += 1;
        r[S3] += 1;
        GOTO_IF(r[V0] != 0, 0xBFC064D8);
    RESUME(0xBFC064F4)
        // No ';' in the buffer: ";1" after the name.
        RUN(1);
        r[S4] = r[SP] + 16;
    RESUME(0xBFC064F8)
        r[V0] = LOAD8U(r[S4]);
        RUN(2);
        GOTO_IF(r[V0] == ';', 0xBFC06520);
    RESUME(0xBFC06504)
        RUN(1);
        GOTO_IF(r[V0] == 0, 0xBFC0650C);
    RESUME(0xBFC06508)
        RUN(1);
        r[S4] += 1;
        GOTO(0xBFC064F8);
    RESUME(0xBFC0650C)
        RUN(2);
        GOTO_IF(r[S4] + 2 >= r[S5], 0xBFC06570);
    RESUME(0xBFC06514)
        STORE8(r[S4], ';');
        STORE8(r[S4] + 1, '1');
        STORE8(r[S4] + 2, 0);
    RESUME(0xBFC06520)
        // The stack fields of the last program started, kept for the fallback.
        r[V0] = LOAD32(kLoaderRecord + kRecStackBase);
        r[V1] = LOAD32(kLoaderRecord + kRecStackSize);
        STORE32(kLoaderStackBase, r[V0]);
        STORE32(kLoaderStackSize, r[V1]);
        RUN(1);
        r[A0] = 2;
        SYSCALL();
    RESUME(0xBFC06538)
        // Interrupts are on from here: a pending one is taken at this point.
        RUN(2);
        GOTO_IF(r[S4] == 0, 0xBFC06578);
    RESUME(0xBFC06540)
        RUN(3);
        r[A0] = r[SP] + 16;
        r[A1] = kLoaderRecord;
        CALL(kLoadByName, 0xBFC0654C);
    RESUME(0xBFC0654C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06578);
    RESUME(0xBFC06554)
        RUN(1);
        STORE32(kLoaderRecord + kRecStackBase, r[S2]);
        STORE32(kLoaderRecord + kRecStackSize, r[S1]);
        RUN(3);
        r[A0] = kLoaderRecord;
        r[A1] = 1;
        r[A2] = 0;
        CALL(kExecute, 0xBFC0656C);
    RESUME(0xBFC0656C)
        RUN(1);
        GOTO(0xBFC06580);
    RESUME(0xBFC06570)
        // A name that does not fit goes the way of one that does not load, after the same
        // preparations (s4 = 0 marks it).
        RUN(2);
        r[S4] = 0;
        GOTO(0xBFC06520);
    RESUME(0xBFC06578)
        RUN(2);
        r[A0] = kLoadFailedMessage;
        CALL(kFormattedPrint, 0xBFC06580);
    RESUME(0xBFC06580)
        // The fallback: the name address 0, with the stack fields saved above.
        RUN(3);
        r[A0] = kFallbackMessage;
        r[A1] = 0;
        CALL(kFormattedPrint, 0xBFC0658C);
    RESUME(0xBFC0658C)
        RUN(1);
        r[A0] = 2;
        SYSCALL();
    RESUME(0xBFC06594)
        RUN(3);
        r[A0] = 0;
        r[A1] = kLoaderRecord;
        CALL(kLoadByName, 0xBFC065A0);
    RESUME(0xBFC065A0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC065C8);
    RESUME(0xBFC065A8)
        r[V0] = LOAD32(kLoaderStackBase);
        r[V1] = LOAD32(kLoaderStackSize);
        RUN(1);
        STORE32(kLoaderRecord + kRecStackBase, r[V0]);
        STORE32(kLoaderRecord + kRecStackSize, r[V1]);
        RUN(3);
        r[A0] = kLoaderRecord;
        r[A1] = 1;
        r[A2] = 0;
        CALL(kExecute, 0xBFC065C8);
    RESUME(0xBFC065C8)
        RUN(3);
        r[A0] = kGiveUpMessage;
        CALL(kFormattedPrint, 0xBFC065D4);
    RESUME(0xBFC065D4)
        // Interrupts are still taken on every pass.
        RUN(2);
        GOTO(0xBFC065D4);
    ROUTINE_END
}

