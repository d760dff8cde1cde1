// The disc file system under the CD-ROM device: the mount reads the ISO 9660 volume
// descriptor and the first sector of the type-L path table into kernel RAM and forms the
// disc's signature; the path lookup resolves a backslash-separated path through the cached
// path table, caches the first sector of the target directory and finds the first record
// from a given index whose name matches the last component ('?' standing for any one
// character, and for the name's end); and a string append.
//
// Everything read from the disc is held to the room it has: a path-table or directory
// record that runs past its sector ends the parse there, a directory record whose name runs
// past the record ends it too, and a name longer than its cache field is not cached (a
// directory's number is kept, but it can no longer be named). Paths are held to the path
// buffer and components to the component buffer: a longer one is not found.
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cdfs;

namespace {

// The room a cached directory name has: its 12-byte field and the first word of the next
// record (which the parse never writes), except for the last record, whose next word is the
// record count.
constexpr u32 kDirNameRoom = 15;
constexpr u32 kLastDirNameRoom = 11;
constexpr u32 kComponentBytes = 44;
constexpr u32 kMinDirRecord = 34;

} // namespace

// a0 = destination, a1 = the string to append; on return v0 = 0 (the terminator copied).
BIOS_ROUTINE(VireZAZI, 1FC030D0, 15, label(0xBFC030E0), 0xBFC030F0, label(0xBFC030FC))
{
    ROUTINE_BEGIN
        r[V0] = k.load8u(r[A0]);
        k.run(3);
        if (r[V0] != 0) {
            r[A0] += 1;
            GOTO(ENTRY);
        }
    LABEL(0xBFC030E0)
        r[V0] = k.load8u(r[A1]);
        k.run(3);
        r[A1] += 1;
        if (r[V0] != 0)
            GOTO(0xBFC030FC);
    RESUME(0xBFC030F0)
        k.store8(r[A0], r[V0]);
        k.run(2);
        RETURN();
    LABEL(0xBFC030FC)
        k.store8(r[A0], r[V0]);
        k.run(2);
        r[A0] += 1;
        GOTO(0xBFC030E0);
    ROUTINE_END
}

// The mount: 1 when the volume descriptor and the path table were read and the standard
// identifier matched, else 0 (the caches as they were). s0 walks the path-table sector, s1
// numbers its records, s2 is the cached record, s3 the name length copied.
BIOS_ROUTINE(VireZAZI, 1FC03404, 108, 0xBFC03430, label(0xBFC03448), label(0xBFC03470), 0xBFC03494, label(0xBFC034A8), label(0xBFC034D4), 0xBFC03540, label(0xBFC03578), label(0xBFC03590), label(0xBFC03594))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 56;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 28, r[S3]);
        k.store32(r[SP] + 32, r[RA]);
        k.run(5);
        r[A0] = 1;
        r[A1] = kVolumeDescriptorSector;
        r[A2] = kSectorBuffer;
        CALL(kReadSectors, 0xBFC03430);
    RESUME(0xBFC03430)
        k.run(3);
        if (r[V0] != 1)
            GOTO(0xBFC03590);
        k.run(3);
        r[T0] = 0;
        r[T1] = kStandardIdText;
    LABEL(0xBFC03448)
        k.run(1);
        r[T2] = k.load8u(kSectorBuffer + 1 + r[T0]);
        k.run(1);
        r[T3] = k.load8u(r[T1] + r[T0]);
        k.run(3);
        if (r[T2] != r[T3])
            GOTO(0xBFC03590);
        if (r[T2] == 0)
            GOTO(0xBFC03470);
        k.run(3);
        r[T0] += 1;
        if (r[T0] < 5)
            GOTO(0xBFC03448);
    LABEL(0xBFC03470)
        k.run(1);
        r[T2] = k.load32(kSectorBuffer + 80);
        k.store32(kDiscSignature, r[T2]);
        r[A1] = k.load32(kSectorBuffer + 140);
        k.run(5);
        r[A0] = 1;
        r[A2] = kSectorBuffer;
        CALL(kReadSectors, 0xBFC03494);
    RESUME(0xBFC03494)
        k.run(3);
        if (r[V0] != 1)
            GOTO(0xBFC03590);
        r[T1] = k.load32(kDiscSignature);
        k.run(1);
        r[T0] = 0;
    LABEL(0xBFC034A8)
        k.run(1);
        r[T2] = k.load32(kSectorBuffer + 4 * r[T0]);
        k.run(4);
        r[T1] ^= r[T2];
        r[T0] += 1;
        if (r[T0] < kSectorBytes / 4)
            GOTO(0xBFC034A8);
        k.run(1);
        k.store32(kDiscSignature, r[T1]);
        k.run(3);
        r[S0] = kSectorBuffer;
        r[S1] = 1;
    LABEL(0xBFC034D4)
        r[T0] = k.load8u(r[S0]);
        k.run(2);
        if (r[T0] == 0)
            GOTO(0xBFC03578);
        // A record whose identifier runs past the sector is not read.
        k.run(3);
        if (r[S0] + 8 + r[T0] > kSectorBuffer + kSectorBytes)
            GOTO(0xBFC03578);
        k.run(3);
        r[S2] = kPathTableCache + kPathRecordBytes * (r[S1] - 1);
        k.store32(r[S2] + kPathRecordNumber, r[S1]);
        r[T1] = k.load16u(r[S0] + 6);
        // A name too long for its field is not kept, and its parent number becomes 0,
        // which no lookup asks for: the directory keeps its number but cannot be named.
        k.run(2);
        r[S3] = r[T0] < kPathRecordNameBytes ? r[T0] : 0;
        k.store32(r[S2] + kPathRecordParent, r[S3] != 0 ? r[T1] : 0);
        r[T4] = k.load8u(r[S0] + 2);
        k.store8(r[S2] + kPathRecordExtent, r[T4]);
        r[T4] = k.load8u(r[S0] + 3);
        k.store8(r[S2] + kPathRecordExtent + 1, r[T4]);
        r[T4] = k.load8u(r[S0] + 4);
        k.store8(r[S2] + kPathRecordExtent + 2, r[T4]);
        r[T4] = k.load8u(r[S0] + 5);
        k.store8(r[S2] + kPathRecordExtent + 3, r[T4]);
        k.run(5);
        r[A0] = r[S2] + kPathRecordName;
        r[A1] = r[S0] + 8;
        r[A2] = r[S3];
        CALL(kBlockCopy, 0xBFC03540);
    RESUME(0xBFC03540)
        k.run(1);
        k.store8(r[S2] + kPathRecordName + r[S3], 0);
        r[T0] = k.load8u(r[S0]);
        k.run(5);
        r[S0] += 8 + r[T0] + (r[T0] & 1);
        r[S1] += 1;
        k.run(3);
        if (r[S0] >= kSectorBuffer + kSectorBytes)
            GOTO(0xBFC03578);
        k.run(3);
        if (r[S1] <= kPathTableRecords)
            GOTO(0xBFC034D4);
    LABEL(0xBFC03578)
        k.run(1);
        k.store32(kCachedDirectory, 0);
        k.run(1);
        k.store32(kPathTableCount, r[S1] - 1);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC03594);
    LABEL(0xBFC03590)
        k.run(1);
        r[V0] = 0;
    LABEL(0xBFC03594)
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[S2] = k.load32(r[SP] + 24);
        r[S3] = k.load32(r[SP] + 28);
        r[RA] = k.load32(r[SP] + 32);
        k.run(2);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// The path lookup: a0 = the first record index to test, a1 = the path; the index of the
// matching record in the directory cache, or -1. The component being read is in the frame
// (sp+16, 44 bytes), the name length of the record being cached at sp+64.
// s0 = the start index, s1 = the path, s2 = the directory reached, s3 = the offset in the
// directory sector, s4 = the records cached; t8 walks the composed path, t9 is the depth
// budget, t4 the record being matched.
BIOS_ROUTINE(VireZAZI, 1FC0310C, 190, label(0xBFC03138), label(0xBFC0316C), label(0xBFC03174), label(0xBFC0318C), 0xBFC031C0, 0xBFC031D8, 0xBFC031E8, label(0xBFC031F8), label(0xBFC03220), label(0xBFC03234), label(0xBFC03258), label(0xBFC03278), label(0xBFC03280), label(0xBFC03290), 0xBFC032BC, label(0xBFC032CC), 0xBFC0335C, label(0xBFC0337C), label(0xBFC03384), label(0xBFC03390), label(0xBFC03398), label(0xBFC033B0), label(0xBFC033D0), label(0xBFC033D8), label(0xBFC033E4))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 112;
        k.store32(r[SP] + 68, r[S0]);
        k.store32(r[SP] + 72, r[S1]);
        k.store32(r[SP] + 76, r[S2]);
        k.store32(r[SP] + 80, r[S3]);
        k.store32(r[SP] + 84, r[S4]);
        k.store32(r[SP] + 88, r[RA]);
        k.run(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[T0] = r[A1];
        r[V1] = 0;
    LABEL(0xBFC03138)
        // The lengths are taken first, so a composed path that would not fit the buffer is
        // refused before anything is written.
        r[T1] = k.load8u(r[T0]);
        k.run(3);
        if (r[T1] != 0 && r[V1] < kPathBufferBytes) {
            r[V1] += 1;
            r[T0] += 1;
            GOTO(0xBFC03138);
        }
        r[T1] = k.load8u(r[S1]);
        k.run(2);
        if (r[T1] != '\\')
            GOTO(0xBFC0316C);
        k.run(2);
        r[A3] = 0;
        r[T3] = 0;
        if (r[V1] >= kPathBufferBytes) {
            r[V0] = 0xFFFFFFFFu;
            GOTO(0xBFC033E4);
        }
        k.run(1);
        k.store8(kPathBuffer, 0);
        k.run(2);
        GOTO(0xBFC031D8);
    LABEL(0xBFC0316C)
        k.run(2);
        r[T0] = kCurrentDirectory;
        r[A3] = 0;
    LABEL(0xBFC03174)
        r[T1] = k.load8u(r[T0]);
        k.run(3);
        if (r[T1] != 0 && r[A3] < kCurrentDirectoryBytes) {
            r[A3] += 1;
            r[T0] += 1;
            GOTO(0xBFC03174);
        }
        k.run(2);
        r[T0] = kSeparatorText;
        r[T3] = 0;
    LABEL(0xBFC0318C)
        r[T1] = k.load8u(r[T0]);
        k.run(3);
        if (r[T1] != 0 && r[T3] < kPathBufferBytes) {
            r[T3] += 1;
            r[T0] += 1;
            GOTO(0xBFC0318C);
        }
        k.run(3);
        if (r[V1] + r[A3] + r[T3] >= kPathBufferBytes) {
            r[V0] = 0xFFFFFFFFu;
            GOTO(0xBFC033E4);
        }
        k.run(1);
        k.store8(kPathBuffer, 0);
        k.run(4);
        r[A0] = kPathBuffer;
        r[A1] = kCurrentDirectory;
        CALL(kStringAppend, 0xBFC031C0);
    RESUME(0xBFC031C0)
        k.run(6);
        r[A0] = kPathBuffer;
        r[A1] = kSeparatorText;
        CALL(kStringAppend, 0xBFC031D8);
    RESUME(0xBFC031D8)
        k.run(4);
        r[A0] = kPathBuffer;
        r[A1] = r[S1];
        CALL(kStringAppend, 0xBFC031E8);
    RESUME(0xBFC031E8)
        k.run(4);
        r[T8] = kPathBuffer + 1;
        r[S2] = 1;
        r[T9] = kDepthBudget;
        r[T1] = 0;
    LABEL(0xBFC031F8)
        r[T0] = k.load8u(r[T8]);
        k.run(4);
        if (r[T0] == '\\' || r[T0] == 0)
            GOTO(0xBFC03220);
        if (r[T1] >= kComponentBytes - 1) {
            r[V0] = 0xFFFFFFFFu;
            GOTO(0xBFC033E4);
        }
        k.run(1);
        k.store8(r[SP] + 16 + r[T1], r[T0]);
        k.run(3);
        r[T8] += 1;
        r[T1] += 1;
        GOTO(0xBFC031F8);
    LABEL(0xBFC03220)
        k.run(1);
        k.store8(r[SP] + 16 + r[T1], 0);
        k.run(2);
        if (r[T0] == 0)
            GOTO(0xBFC03290);
        r[T8] += 1;
        k.run(1);
        r[S3] = 0;
    LABEL(0xBFC03234)
        k.run(1);
        r[T5] = k.load32(kPathTableCount);
        k.run(2);
        if (static_cast<i32>(r[S3]) >= static_cast<i32>(r[T5])) {
            r[V0] = 0xFFFFFFFFu;
            GOTO(0xBFC033E4);
        }
        k.run(2);
        r[T2] = kPathTableCache + kPathRecordBytes * r[S3];
        r[T5] = k.load32(r[T2] + kPathRecordParent);
        k.run(2);
        r[T3] = 0;
        if (r[T5] != r[S2])
            GOTO(0xBFC03278);
    LABEL(0xBFC03258)
        k.run(1);
        r[T5] = k.load8u(r[T2] + kPathRecordName + r[T3]);
        k.run(1);
        r[T6] = k.load8u(r[SP] + 16 + r[T3]);
        k.run(2);
        if (r[T5] != r[T6])
            GOTO(0xBFC03278);
        if (r[T5] == 0)
            GOTO(0xBFC03280);
        k.run(2);
        r[T3] += 1;
        GOTO(0xBFC03258);
    LABEL(0xBFC03278)
        k.run(2);
        r[S3] += 1;
        GOTO(0xBFC03234);
    LABEL(0xBFC03280)
        k.run(3);
        r[S2] = r[S3] + 1;
        r[T9] -= 1;
        r[T1] = 0;
        if (r[T9] == 0) {
            r[V0] = 0xFFFFFFFFu;
            GOTO(0xBFC033E4);
        }
        k.run(1);
        GOTO(0xBFC031F8);
    LABEL(0xBFC03290)
        k.run(1);
        r[T5] = k.load32(kCachedDirectory);
        k.run(2);
        if (r[T5] == r[S2])
            GOTO(0xBFC03390);
        k.run(2);
        r[A1] = k.load32(kPathTableCache + kPathRecordBytes * (r[S2] - 1) + kPathRecordExtent);
        k.run(4);
        r[A0] = 1;
        r[A2] = kSectorBuffer;
        CALL(kReadSectors, 0xBFC032BC);
    RESUME(0xBFC032BC)
        // An unreadable directory is not matched against the records of another one.
        k.run(3);
        r[S3] = 0;
        if (r[V0] != 1) {
            r[V0] = 0xFFFFFFFFu;
            GOTO(0xBFC033E4);
        }
        k.run(1);
        r[S4] = 0;
    LABEL(0xBFC032CC)
        k.run(3);
        if (r[S4] >= kDirectoryRecords || r[S3] >= kSectorBytes)
            GOTO(0xBFC03384);
        k.run(1);
        r[T0] = kSectorBuffer + r[S3];
        r[T1] = k.load8u(r[T0]);
        k.run(1);
        if (r[T1] == 0)
            GOTO(0xBFC03384);
        r[T2] = k.load8u(r[T0] + 32);
        k.run(4);
        if (r[T1] < kMinDirRecord || r[S3] + r[T1] > kSectorBytes || 33 + r[T2] > r[T1])
            GOTO(0xBFC03384);
        k.run(2);
        if (r[T2] > (r[S4] + 1 == kDirectoryRecords ? kLastDirNameRoom : kDirNameRoom))
            GOTO(0xBFC0337C);
        k.run(2);
        r[T3] = kDirectoryCache + kDirRecordBytes * r[S4];
        r[T4] = k.load8u(r[T0] + 2);
        k.store8(r[T3] + kDirRecordExtent, r[T4]);
        r[T4] = k.load8u(r[T0] + 3);
        k.store8(r[T3] + kDirRecordExtent + 1, r[T4]);
        r[T4] = k.load8u(r[T0] + 4);
        k.store8(r[T3] + kDirRecordExtent + 2, r[T4]);
        r[T4] = k.load8u(r[T0] + 5);
        k.store8(r[T3] + kDirRecordExtent + 3, r[T4]);
        r[T4] = k.load8u(r[T0] + 10);
        k.store8(r[T3] + kDirRecordLength, r[T4]);
        r[T4] = k.load8u(r[T0] + 11);
        k.store8(r[T3] + kDirRecordLength + 1, r[T4]);
        r[T4] = k.load8u(r[T0] + 12);
        k.store8(r[T3] + kDirRecordLength + 2, r[T4]);
        r[T4] = k.load8u(r[T0] + 13);
        k.store8(r[T3] + kDirRecordLength + 3, r[T4]);
        k.store32(r[SP] + 64, r[T2]);
        k.run(4);
        r[A0] = r[T3] + kDirRecordName;
        r[A1] = r[T0] + 33;
        r[A2] = r[T2];
        CALL(kBlockCopy, 0xBFC0335C);
    RESUME(0xBFC0335C)
        r[T2] = k.load32(r[SP] + 64);
        k.run(2);
        k.store8(kDirectoryCache + kDirRecordBytes * r[S4] + kDirRecordName + r[T2], 0);
        k.run(1);
        r[T1] = k.load8u(kSectorBuffer + r[S3]);
        k.run(2);
        r[S4] += 1;
        r[S3] += r[T1];
        GOTO(0xBFC032CC);
    LABEL(0xBFC0337C)
        k.run(2);
        r[S3] += r[T1];
        GOTO(0xBFC032CC);
    LABEL(0xBFC03384)
        k.run(1);
        k.store32(kDirectoryCount, r[S4]);
        k.store32(kCachedDirectory, r[S2]);
    LABEL(0xBFC03390)
        // A negative start index starts at the first record: the cache has nothing below.
        k.run(2);
        r[T4] = static_cast<i32>(r[S0]) < 0 ? 0 : r[S0];
    LABEL(0xBFC03398)
        k.run(1);
        r[T5] = k.load32(kDirectoryCount);
        k.run(2);
        if (static_cast<i32>(r[T4]) >= static_cast<i32>(r[T5])) {
            r[V0] = 0xFFFFFFFFu;
            GOTO(0xBFC033E4);
        }
        k.run(2);
        r[T2] = kDirectoryCache + kDirRecordBytes * r[T4] + kDirRecordName;
        r[T3] = 0;
    LABEL(0xBFC033B0)
        k.run(1);
        r[T5] = k.load8u(r[T2] + r[T3]);
        k.run(1);
        r[T6] = k.load8u(r[SP] + 16 + r[T3]);
        k.run(4);
        if (r[T5] == 0) {
            if (r[T6] == 0 || r[T6] == '?')
                GOTO(0xBFC033D8);
            GOTO(0xBFC033D0);
        }
        if (r[T6] != '?' && r[T6] != r[T5])
            GOTO(0xBFC033D0);
        r[T3] += 1;
        GOTO(0xBFC033B0);
    LABEL(0xBFC033D0)
        k.run(2);
        r[T4] += 1;
        GOTO(0xBFC03398);
    LABEL(0xBFC033D8)
        k.run(1);
        k.store32(kLastMatchIndex, r[T4]);
        k.run(1);
        r[V0] = r[T4];
    LABEL(0xBFC033E4)
        r[S0] = k.load32(r[SP] + 68);
        r[S1] = k.load32(r[SP] + 72);
        r[S2] = k.load32(r[SP] + 76);
        r[S3] = k.load32(r[SP] + 80);
        r[S4] = k.load32(r[SP] + 84);
        r[RA] = k.load32(r[SP] + 88);
        k.run(2);
        r[SP] += 112;
        RETURN();
    ROUTINE_END
}
