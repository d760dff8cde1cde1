// The disc image reader: a cue sheet with its BINARY track files, a CHD image, or one raw
// file of 2352- or 2048-byte sectors becomes a CD of numbered sectors (LBA 0 is the first
// sector of the first track) with a track table and the ISO 9660 file system on it.
// Nothing here prints; every failure is a false, an empty list or 0, and a refused image
// leaves its reason in OpenError.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "runtime/platform/psx_types.h"

namespace PS1 {

class ChdFile;

inline constexpr u32 kSectorUserBytes = 2048;
inline constexpr u32 kSectorRawBytes = 2352;
inline constexpr u32 kChdFrameBytes = 2448;
inline constexpr u32 kSubChannelQBytes = 12;
// A directory extent larger than this is not read (a real one is a few sectors).
inline constexpr u32 kMaxDirectoryBytes = 2u << 20;

// Track kinds a CHD names in its track metadata. The first, cooked ones store only part of
// each sector at the start of the frame (MODE1 and MODE2_FORM1 the 2048 user bytes,
// MODE2_FORM2 the 2324 user bytes, MODE2 and MODE2_FORM_MIX the 2336 bytes after the
// header); the RAW kinds and AUDIO store the whole 2352-byte sector.
enum class CHDTrackMode : u8 {
    Mode1 = 0,
    Mode1Raw = 1,
    Mode2 = 2,
    Mode2Form1 = 3,
    Mode2Form2 = 4,
    Mode2FormMix = 5,
    Mode2Raw = 6,
    Audio = 7,
};

// True for the kinds whose frames hold the whole raw sector.
bool chd_mode_is_raw(CHDTrackMode mode);

struct CDTrack {
    i32 number = 0;
    bool audio = false;
    u32 start_lba = 0;  // INDEX 01
    u32 pregap_lba = 0; // INDEX 00, or start_lba without a pregap
};

struct BinSegment {
    std::string path;
    std::unique_ptr<std::ifstream> stream;
    u32 first_lba = 0;
    u32 sector_count = 0;
    bool raw = false; // 2352-byte sectors; else 2048-byte user data
};

struct CHDSpan {
    u32 first_lba = 0;
    u32 sector_count = 0;
    u64 first_frame = 0;
    CHDTrackMode mode = CHDTrackMode::Mode1;
    bool stored = true; // false: a pregap the CHD leaves out, read as zeros
};

struct ChdFileCloser {
    void operator()(ChdFile* chd) const;
};

struct CHDState {
    std::unique_ptr<ChdFile, ChdFileCloser> chd;
    u32 hunk_bytes = 0;
    u32 frames_per_hunk = 0;
    i32 cached_hunk = -1;
    u32 total_sectors = 0;
    std::vector<u8> hunk_buffer;
    std::vector<CHDSpan> spans;
};

struct ISOFileEntry {
    std::string name;
    u32 extent_lba = 0;
    u32 size = 0;
    bool is_directory = false;
};

class ISOReader {
public:
    ISOReader();
    ~ISOReader();
    ISOReader(const ISOReader&) = delete;
    ISOReader& operator=(const ISOReader&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open_; }
    // Why the last Open failed, as a sentence for the user; empty after a success.
    const std::string& OpenError() const { return open_error_; }

    bool ReadSector(u32 lba, u8* buffer);    // 2048 user-data bytes
    bool ReadRawSector(u32 lba, u8* buffer); // the whole 2352-byte sector
    bool ReadSubChannelQ(u32 lba, u8* buffer, bool* crc_ok);

    const BinSegment* SegmentForLBA(u32 lba) const;
    u32 GetSectorCount() const;

    int TrackCount() const { return int(tracks_.size()); }
    u32 TrackStartLBA(i32 number) const;
    u32 TrackPregapLBA(i32 number) const;
    bool TrackIsAudio(i32 number) const;
    const std::vector<CDTrack>& Tracks() const { return tracks_; }

    std::string GetVolumeID() const { return volume_id_; }
    std::string GetBinPath() const { return image_path_; }
    u64 GetRootDirectory() const { return u64(root_size_) << 32 | root_lba_; }

    static u32 Read733(const u8* field);
    bool ParseVolumeDescriptor();
    // record points at a directory record of which at least record[0] bytes are readable.
    static bool ParseDirectoryRecord(const u8* record, ISOFileEntry& out);
    std::vector<ISOFileEntry> ListFilesByLBA(u32 lba, u32 size);
    std::vector<ISOFileEntry> ListFiles(const std::string& directory);
    bool FindFile(const std::string& path, ISOFileEntry& out);
    u64 ReadFile(const std::string& path, u8* buffer, u64 capacity);
    u64 GetFileSize(const std::string& path);

private:
    bool OpenChd(const std::string& path);
    bool Refuse(std::string reason);
    const CDTrack* FindTrack(i32 number) const;

    bool open_ = false;
    std::string open_error_;
    std::string volume_id_;
    std::string image_path_;
    u32 root_lba_ = 0;
    u32 root_size_ = 0;
    std::vector<CDTrack> tracks_;
    std::vector<BinSegment> segments_;
    std::unique_ptr<CHDState> chd_;
};

// The frame of one CHD sector as a raw sector (audio turned little-endian). False for an
// LBA outside the spans, a hunk that does not decode, and a cooked track, whose frames
// hold no raw sector. mode, when given, receives the span's kind whenever one holds the LBA.
bool read_chd_raw(CHDState& state, u32 lba, u8* buffer, CHDTrackMode* mode = nullptr);

} // namespace PS1
