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

// Four bytes copied one by one through t4 (a little-endian word of a disc record).
#define CDFS_COPY_BYTES(i, to, from)                                                                           \
    r[T4] = LOAD8U((from) + (i));                                                                              \
    STORE8((to) + (i), r[T4]);
#define CDFS_COPY_WORD(to, from)                                                                               \
    CDFS_COPY_BYTES(0, to, from)                                                                               \
    CDFS_COPY_BYTES(1, to, from)                                                                               \
    CDFS_COPY_BYTES(2, to, from)                                                                               \
    CDFS_COPY_BYTES(3, to, from)

// a0 = destination, a1 = the string to append; on return v0 = 0 (the terminator copied).
BIOS_ROUTINE(VireZAZI, 1FC030D0, 15, label(0xBFC030E0), 0xBFC030F0, label(0xBFC030FC), label(0xBFC03108))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0]);
        RUN(3);
        const bool more = r[V0] != 0;
        if (more)
            r[A0] += 1;
        GOTO_IF(more, ENTRY);
    LABEL(0xBFC030E0)
        r[V0] = LOAD8U(r[A1]);
        RUN(3);
        r[A1] += 1;
        GOTO_IF(r[V0] != 0, 0xBFC030FC);
    RESUME(0xBFC030F0)
        STORE8(r[A0], r[V0]);
        RUN(2);
        RETURN();
    LABEL(0xBFC030FC)
        STORE8(r[A0], r[V0]);
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC030E0);
    LABEL(0xBFC03108)  // the range's word after the loop's jump: no path runs it
        RUN(1);
        RETURN();
    ROUTINE_END
}

// The mount: 1 when the volume descriptor and the path table were read and the standard
// identifier matched, else 0 (the caches as they were). s0 walks the path-table sector, s1
// numbers its records, s2 is the cached record, s3 the name length copied.
BIOS_ROUTINE(VireZAZI, 1FC03404, 108, 0xBFC03430, not_taken(0xBFC0343C), label(0xBFC03448), not_taken(0xBFC03464),
             label(0xBFC03470), 0xBFC03494, not_taken(0xBFC034A0), label(0xBFC034A8), not_taken(0xBFC034C0),
             label(0xBFC034D4), not_taken(0xBFC034E0), not_taken(0xBFC034EC), 0xBFC03540, not_taken(0xBFC0356C),
             label(0xBFC03578), label(0xBFC03590), label(0xBFC03594), label(0xBFC035B0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[RA]);
        RUN(5);
        r[A0] = 1;
        r[A1] = kVolumeDescriptorSector;
        r[A2] = kSectorBuffer;
        CALL(kReadSectors, 0xBFC03430);
    RESUME(0xBFC03430)
        RUN(3);
        GOTO_IF(r[V0] != 1, 0xBFC03590);
    NOT_TAKEN(0xBFC0343C)
        RUN(3);
        r[T0] = 0;
        r[T1] = kStandardIdText;
    LABEL(0xBFC03448)
        RUN(1);
        r[T2] = LOAD8U(kSectorBuffer + 1 + r[T0]);
        RUN(1);
        r[T3] = LOAD8U(r[T1] + r[T0]);
        RUN(3);
        GOTO_IF(r[T2] != r[T3], 0xBFC03590);
    NOT_TAKEN(0xBFC03464)
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T2] != 0 && r[T0] < 5, 0xBFC03448);
    LABEL(0xBFC03470)
        RUN(1);
        r[T2] = LOAD32(kSectorBuffer + 80);
        STORE32(kDiscSignature, r[T2]);
        r[A1] = LOAD32(kSectorBuffer + 140);
        RUN(5);
        r[A0] = 1;
        r[A2] = kSectorBuffer;
        CALL(kReadSectors, 0xBFC03494);
    RESUME(0xBFC03494)
        RUN(3);
        GOTO_IF(r[V0] != 1, 0xBFC03590);
    NOT_TAKEN(0xBFC034A0)
        r[T1] = LOAD32(kDiscSignature);
        RUN(1);
        r[T0] = 0;
    LABEL(0xBFC034A8)
        RUN(1);
        r[T2] = LOAD32(kSectorBuffer + 4 * r[T0]);
        RUN(4);
        r[T1] ^= r[T2];
        r[T0] += 1;
        GOTO_IF(r[T0] < kSectorBytes / 4, 0xBFC034A8);
    NOT_TAKEN(0xBFC034C0)
        RUN(1);
        STORE32(kDiscSignature, r[T1]);
        RUN(3);
        r[S0] = kSectorBuffer;
        r[S1] = 1;
    LABEL(0xBFC034D4)
        r[T0] = LOAD8U(r[S0]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC03578);
    NOT_TAKEN(0xBFC034E0)
        // A record whose identifier runs past the sector is not read.
        RUN(3);
        GOTO_IF(r[S0] + 8 + r[T0] > kSectorBuffer + kSectorBytes, 0xBFC03578);
    NOT_TAKEN(0xBFC034EC)
        RUN(3);
        r[S2] = kPathTableCache + kPathRecordBytes * (r[S1] - 1);
        STORE32(r[S2] + kPathRecordNumber, r[S1]);
        r[T1] = LOAD16U(r[S0] + 6);
        // A name too long for its field is not kept, and its parent number becomes 0,
        // which no lookup asks for: the directory keeps its number but cannot be named.
        RUN(2);
        r[S3] = r[T0] < kPathRecordNameBytes ? r[T0] : 0;
        STORE32(r[S2] + kPathRecordParent, r[S3] != 0 ? r[T1] : 0);
        CDFS_COPY_WORD(r[S2] + kPathRecordExtent, r[S0] + 2)
        RUN(5);
        r[A0] = r[S2] + kPathRecordName;
        r[A1] = r[S0] + 8;
        r[A2] = r[S3];
        CALL(kBlockCopy, 0xBFC03540);
    RESUME(0xBFC03540)
        RUN(1);
        STORE8(r[S2] + kPathRecordName + r[S3], 0);
        r[T0] = LOAD8U(r[S0]);
        RUN(5);
        r[S0] += 8 + r[T0] + (r[T0] & 1);
        r[S1] += 1;
        RUN(3);
        GOTO_IF(r[S0] >= kSectorBuffer + kSectorBytes, 0xBFC03578);
    NOT_TAKEN(0xBFC0356C)
        RUN(3);
        GOTO_IF(r[S1] <= kPathTableRecords, 0xBFC034D4);
    LABEL(0xBFC03578)
        RUN(1);
        STORE32(kCachedDirectory, 0);
        RUN(1);
        STORE32(kPathTableCount, r[S1] - 1);
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC03594);
    LABEL(0xBFC03590)
        RUN(1);
        r[V0] = 0;
    LABEL(0xBFC03594)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[S3] = LOAD32(r[SP] + 28);
        r[RA] = LOAD32(r[SP] + 32);
        RUN(2);
        r[SP] += 56;
        RETURN();
    LABEL(0xBFC035B0)  // the range's word after the return: no path runs it
        RUN(1);
        RETURN();
    ROUTINE_END
}

// The path lookup: a0 = the first record index to test, a1 = the path; the index of the
// matching record in the directory cache, or -1. The component being read is in the frame
// (sp+16, 44 bytes), the name length of the record being cached at sp+64.
// s0 = the start index, s1 = the path, s2 = the directory reached, s3 = the offset in the
// directory sector, s4 = the records cached; t8 walks the composed path, t9 is the depth
// budget, t4 the record being matched.
BIOS_ROUTINE(VireZAZI, 1FC0310C, 190, label(0xBFC03138), not_taken(0xBFC03148), not_taken(0xBFC03154),
             not_taken(0xBFC0315C), label(0xBFC0316C), label(0xBFC03174), not_taken(0xBFC03184), label(0xBFC0318C),
             not_taken(0xBFC0319C), not_taken(0xBFC031A8), 0xBFC031C0, 0xBFC031D8, 0xBFC031E8, label(0xBFC031F8),
             not_taken(0xBFC0320C), not_taken(0xBFC03210), label(0xBFC03220), not_taken(0xBFC03230), label(0xBFC03234),
             not_taken(0xBFC03244), label(0xBFC03258), not_taken(0xBFC03270), not_taken(0xBFC03274), label(0xBFC03278),
             label(0xBFC03280), not_taken(0xBFC0328C), label(0xBFC03290), not_taken(0xBFC032A0), 0xBFC032BC,
             not_taken(0xBFC032C8), label(0xBFC032CC), not_taken(0xBFC032D8), not_taken(0xBFC032E4),
             not_taken(0xBFC032F8), not_taken(0xBFC03300), 0xBFC0335C, label(0xBFC0337C), label(0xBFC03384),
             label(0xBFC03390), label(0xBFC03398), not_taken(0xBFC033A8), label(0xBFC033B0), not_taken(0xBFC033C8),
             not_taken(0xBFC033CC), label(0xBFC033D0), label(0xBFC033D8), label(0xBFC033E4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 112;
        STORE32(r[SP] + 68, r[S0]);
        STORE32(r[SP] + 72, r[S1]);
        STORE32(r[SP] + 76, r[S2]);
        STORE32(r[SP] + 80, r[S3]);
        STORE32(r[SP] + 84, r[S4]);
        STORE32(r[SP] + 88, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[T0] = r[A1];
        r[V1] = 0;
    LABEL(0xBFC03138)
        // The lengths are taken first, so a composed path that would not fit the buffer is
        // refused before anything is written.
        r[T1] = LOAD8U(r[T0]);
        RUN(3);
        const bool more = r[T1] != 0 && r[V1] < kPathBufferBytes;
        if (more) {
            r[V1] += 1;
            r[T0] += 1;
        }
        GOTO_IF(more, 0xBFC03138);
    NOT_TAKEN(0xBFC03148)
        r[T1] = LOAD8U(r[S1]);
        RUN(2);
        GOTO_IF(r[T1] != '\\', 0xBFC0316C);
    NOT_TAKEN(0xBFC03154)
        RUN(2);
        r[A3] = 0;
        r[T3] = 0;
        const bool too_long = r[V1] >= kPathBufferBytes;
        if (too_long)
            r[V0] = 0xFFFFFFFFu;
        GOTO_IF(too_long, 0xBFC033E4);
    NOT_TAKEN(0xBFC0315C)
        RUN(1);
        STORE8(kPathBuffer, 0);
        RUN(2);
        GOTO(0xBFC031D8);
    LABEL(0xBFC0316C)
        RUN(2);
        r[T0] = kCurrentDirectory;
        r[A3] = 0;
    LABEL(0xBFC03174)
        r[T1] = LOAD8U(r[T0]);
        RUN(3);
        const bool more = r[T1] != 0 && r[A3] < kCurrentDirectoryBytes;
        if (more) {
            r[A3] += 1;
            r[T0] += 1;
        }
        GOTO_IF(more, 0xBFC03174);
    NOT_TAKEN(0xBFC03184)
        RUN(2);
        r[T0] = kSeparatorText;
        r[T3] = 0;
    LABEL(0xBFC0318C)
        r[T1] = LOAD8U(r[T0]);
        RUN(3);
        const bool more = r[T1] != 0 && r[T3] < kPathBufferBytes;
        if (more) {
            r[T3] += 1;
            r[T0] += 1;
        }
        GOTO_IF(more, 0xBFC0318C);
    NOT_TAKEN(0xBFC0319C)
        RUN(3);
        const bool too_long = r[V1] + r[A3] + r[T3] >= kPathBufferBytes;
        if (too_long)
            r[V0] = 0xFFFFFFFFu;
        GOTO_IF(too_long, 0xBFC033E4);
    NOT_TAKEN(0xBFC031A8)
        RUN(1);
        STORE8(kPathBuffer, 0);
        RUN(4);
        r[A0] = kPathBuffer;
        r[A1] = kCurrentDirectory;
        CALL(kStringAppend, 0xBFC031C0);
    RESUME(0xBFC031C0)
        RUN(6);
        r[A0] = kPathBuffer;
        r[A1] = kSeparatorText;
        CALL(kStringAppend, 0xBFC031D8);
    RESUME(0xBFC031D8)
        RUN(4);
        r[A0] = kPathBuffer;
        r[A1] = r[S1];
        CALL(kStringAppend, 0xBFC031E8);
    RESUME(0xBFC031E8)
        RUN(4);
        r[T8] = kPathBuffer + 1;
        r[S2] = 1;
        r[T9] = kDepthBudget;
        r[T1] = 0;
    LABEL(0xBFC031F8)
        r[T0] = LOAD8U(r[T8]);
        RUN(4);
        GOTO_IF(r[T0] == '\\' || r[T0] == 0, 0xBFC03220);
    NOT_TAKEN(0xBFC0320C)
        RUN(1);
        const bool too_long = r[T1] >= kComponentBytes - 1;
        if (too_long)
            r[V0] = 0xFFFFFFFFu;
        GOTO_IF(too_long, 0xBFC033E4);
    NOT_TAKEN(0xBFC03210)
        STORE8(r[SP] + 16 + r[T1], r[T0]);
        RUN(3);
        r[T8] += 1;
        r[T1] += 1;
        GOTO(0xBFC031F8);
    LABEL(0xBFC03220)
        RUN(1);
        STORE8(r[SP] + 16 + r[T1], 0);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC03290);
    NOT_TAKEN(0xBFC03230)
        r[T8] += 1;
        RUN(1);
        r[S3] = 0;
    LABEL(0xBFC03234)
        RUN(1);
        r[T5] = LOAD32(kPathTableCount);
        RUN(2);
        const bool past = static_cast<i32>(r[S3]) >= static_cast<i32>(r[T5]);
        if (past)
            r[V0] = 0xFFFFFFFFu;
        GOTO_IF(past, 0xBFC033E4);
    NOT_TAKEN(0xBFC03244)
        RUN(2);
        r[T2] = kPathTableCache + kPathRecordBytes * r[S3];
        r[T5] = LOAD32(r[T2] + kPathRecordParent);
        RUN(2);
        r[T3] = 0;
        GOTO_IF(r[T5] != r[S2], 0xBFC03278);
    LABEL(0xBFC03258)
        RUN(1);
        r[T5] = LOAD8U(r[T2] + kPathRecordName + r[T3]);
        RUN(1);
        r[T6] = LOAD8U(r[SP] + 16 + r[T3]);
        RUN(2);
        GOTO_IF(r[T5] != r[T6], 0xBFC03278);
    NOT_TAKEN(0xBFC03270)
        RUN(1);
        GOTO_IF(r[T5] == 0, 0xBFC03280);
    NOT_TAKEN(0xBFC03274)
        RUN(1);
        r[T3] += 1;
        GOTO(0xBFC03258);
    LABEL(0xBFC03278)
        RUN(2);
        r[S3] += 1;
        GOTO(0xBFC03234);
    LABEL(0xBFC03280)
        RUN(3);
        r[S2] = r[S3] + 1;
        r[T9] -= 1;
        r[T1] = 0;
        const bool too_deep = r[T9] == 0;
        if (too_deep)
            r[V0] = 0xFFFFFFFFu;
        GOTO_IF(too_deep, 0xBFC033E4);
    NOT_TAKEN(0xBFC0328C)
        RUN(1);
        GOTO(0xBFC031F8);
    LABEL(0xBFC03290)
        RUN(1);
        r[T5] = LOAD32(kCachedDirectory);
        RUN(2);
        GOTO_IF(r[T5] == r[S2], 0xBFC03390);
    NOT_TAKEN(0xBFC032A0)
        RUN(2);
        r[A1] = LOAD32(kPathTableCache + kPathRecordBytes * (r[S2] - 1) + kPathRecordExtent);
        RUN(4);
        r[A0] = 1;
        r[A2] = kSectorBuffer;
        CALL(kReadSectors, 0xBFC032BC);
    RESUME(0xBFC032BC)
        // An unreadable directory is not matched against the records of another one.
        RUN(3);
        r[S3] = 0;
        const bool unread = r[V0] != 1;
        if (unread)
            r[V0] = 0xFFFFFFFFu;
        GOTO_IF(unread, 0xBFC033E4);
    NOT_TAKEN(0xBFC032C8)
        RUN(1);
        r[S4] = 0;
    LABEL(0xBFC032CC)
        RUN(3);
        GOTO_IF(r[S4] >= kDirectoryRecords || r[S3] >= kSectorBytes, 0xBFC03384);
    NOT_TAKEN(0xBFC032D8)
        RUN(1);
        r[T0] = kSectorBuffer + r[S3];
        r[T1] = LOAD8U(r[T0]);
        RUN(1);
        GOTO_IF(r[T1] == 0, 0xBFC03384);
    NOT_TAKEN(0xBFC032E4)
        r[T2] = LOAD8U(r[T0] + 32);
        RUN(4);
        GOTO_IF(r[T1] < kMinDirRecord || r[S3] + r[T1] > kSectorBytes || 33 + r[T2] > r[T1], 0xBFC03384);
    NOT_TAKEN(0xBFC032F8)
        RUN(2);
        GOTO_IF(r[T2] > (r[S4] + 1 == kDirectoryRecords ? kLastDirNameRoom : kDirNameRoom), 0xBFC0337C);
    NOT_TAKEN(0xBFC03300)
        RUN(2);
        r[T3] = kDirectoryCache + kDirRecordBytes * r[S4];
        CDFS_COPY_WORD(r[T3] + kDirRecordExtent, r[T0] + 2)
        CDFS_COPY_WORD(r[T3] + kDirRecordLength, r[T0] + 10)
        STORE32(r[SP] + 64, r[T2]);
        RUN(4);
        r[A0] = r[T3] + kDirRecordName;
        r[A1] = r[T0] + 33;
        r[A2] = r[T2];
        CALL(kBlockCopy, 0xBFC0335C);
    RESUME(0xBFC0335C)
        r[T2] = LOAD32(r[SP] + 64);
        RUN(2);
        STORE8(kDirectoryCache + kDirRecordBytes * r[S4] + kDirRecordName + r[T2], 0);
        RUN(1);
        r[T1] = LOAD8U(kSectorBuffer + r[S3]);
        RUN(2);
        r[S4] += 1;
        r[S3] += r[T1];
        GOTO(0xBFC032CC);
    LABEL(0xBFC0337C)
        RUN(2);
        r[S3] += r[T1];
        GOTO(0xBFC032CC);
    LABEL(0xBFC03384)
        RUN(1);
        STORE32(kDirectoryCount, r[S4]);
        STORE32(kCachedDirectory, r[S2]);
    LABEL(0xBFC03390)
        // A negative start index starts at the first record: the cache has nothing below.
        RUN(2);
        r[T4] = static_cast<i32>(r[S0]) < 0 ? 0 : r[S0];
    LABEL(0xBFC03398)
        RUN(1);
        r[T5] = LOAD32(kDirectoryCount);
        RUN(2);
        const bool past = static_cast<i32>(r[T4]) >= static_cast<i32>(r[T5]);
        if (past)
            r[V0] = 0xFFFFFFFFu;
        GOTO_IF(past, 0xBFC033E4);
    NOT_TAKEN(0xBFC033A8)
        RUN(2);
        r[T2] = kDirectoryCache + kDirRecordBytes * r[T4] + kDirRecordName;
        r[T3] = 0;
    LABEL(0xBFC033B0)
        RUN(1);
        r[T5] = LOAD8U(r[T2] + r[T3]);
        RUN(1);
        r[T6] = LOAD8U(r[SP] + 16 + r[T3]);
        RUN(2);
        // The record's name ended: a match when the pattern ended too or stands at '?';
        // else a character that is neither '?' nor the same is a mismatch.
        GOTO_IF(r[T5] == 0 ? !(r[T6] == 0 || r[T6] == '?') : (r[T6] != '?' && r[T6] != r[T5]), 0xBFC033D0);
    NOT_TAKEN(0xBFC033C8)
        RUN(1);
        GOTO_IF(r[T5] == 0, 0xBFC033D8);
    NOT_TAKEN(0xBFC033CC)
        RUN(1);
        r[T3] += 1;
        GOTO(0xBFC033B0);
    LABEL(0xBFC033D0)
        RUN(2);
        r[T4] += 1;
        GOTO(0xBFC03398);
    LABEL(0xBFC033D8)
        RUN(1);
        STORE32(kLastMatchIndex, r[T4]);
        RUN(1);
        r[V0] = r[T4];
    LABEL(0xBFC033E4)
        r[S0] = LOAD32(r[SP] + 68);
        r[S1] = LOAD32(r[SP] + 72);
        r[S2] = LOAD32(r[SP] + 76);
        r[S3] = LOAD32(r[SP] + 80);
        r[S4] = LOAD32(r[SP] + 84);
        r[RA] = LOAD32(r[SP] + 88);
        RUN(2);
        r[SP] += 112;
        RETURN();
    ROUTINE_END
}
