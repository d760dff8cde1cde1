/*
 * Presents a disc image as one run of sectors counted from LBA 0, whether it comes from a cue
 * sheet's files, a single raw image or a CHD. Open builds either a list of file segments or a CHD
 * span table, plus the track list, and then reads the ISO 9660 volume descriptor through the same
 * ReadSector that later calls use. File lookups go from the root directory to sectors by way of
 * ListFilesByLBA. Reads move shared file streams and refill the CHD's single cached hunk, so they
 * change state even though they look like queries. A failed Open goes through Refuse, which leaves
 * the reader closed with a reason.
 */
#include "runtime/disc/iso_reader.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "runtime/disc/chd_file.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/platform/psx_types.h"

namespace PS1 {

namespace fs = std::filesystem;

namespace {

// Largest LBA count an image may have: the drive's interface counts sectors in an int.
constexpr u64 kMaxSectors = u64(std::numeric_limits<i32>::max());
// Track numbers on a CD run from 1 to 99, so OpenChd asks for no more descriptions than that.
constexpr int kMaxChdTracks = 99;

// A full raw sector long, so ReadSector can add a user data offset of up to 24 and still find 2048
// bytes inside it.
const u8 kZeroSector[kSectorRawBytes] = {};

struct ModeName {
    const char* text;
    CHDTrackMode mode;
};
const ModeName kModeNames[] = {
    {"MODE1", CHDTrackMode::Mode1},           {"MODE1_RAW", CHDTrackMode::Mode1Raw},
    {"MODE2", CHDTrackMode::Mode2},           {"MODE2_FORM1", CHDTrackMode::Mode2Form1},
    {"MODE2_FORM2", CHDTrackMode::Mode2Form2}, {"MODE2_FORM_MIX", CHDTrackMode::Mode2FormMix},
    {"MODE2_RAW", CHDTrackMode::Mode2Raw},    {"AUDIO", CHDTrackMode::Audio},
};

// The match is exact and case-sensitive. An unknown word gives no value, and OpenChd then refuses
// the image rather than guess a frame layout.
std::optional<CHDTrackMode> mode_from_text(const std::string& text)
{
    for (const ModeName& entry : kModeNames)
        if (text == entry.text)
            return entry.mode;
    return std::nullopt;
}

// Where the 2048 user bytes sit in a CHD frame of each kind.
u32 user_data_offset(CHDTrackMode mode)
{
    switch (mode) {
    case CHDTrackMode::Mode1Raw:
        // The 12 sync bytes and the 4-byte sector header come first.
        return 16;
    case CHDTrackMode::Mode2Raw:
    case CHDTrackMode::Audio:
        // Mode 2 adds an 8-byte subheader after those 16 bytes. Audio has no such fields; it uses
        // 24 so that a CHD gives the same bytes as ReadSector takes from a raw track file.
        return 24;
    case CHDTrackMode::Mode2:
    case CHDTrackMode::Mode2FormMix:
        return 8; // after the subheader
    case CHDTrackMode::Mode1:
    case CHDTrackMode::Mode2Form1:
    case CHDTrackMode::Mode2Form2:
        return 0;
    }
    return 0;
}

// The track text of a CHD, read with the rules of formatted input (a blank skips white
// space, numbers and words skip leading white space), numbers limited to 32 bits.
class TrackTextScanner {
public:
    explicit TrackTextScanner(const char* text) : p_(text) {}

    // Matches a prefix and needs no blank after it: on "TRACK:2" the key "TRACK:" leaves the
    // position at the 2, ready for number().
    bool key(const char* literal)
    {
        skip_blanks();
        size_t n = std::strlen(literal);
        if (std::strncmp(p_, literal, n) != 0)
            return false;
        p_ += n;
        return true;
    }

    bool number(i32& out)
    {
        skip_blanks();
        bool negative = false;
        if (*p_ == '+' || *p_ == '-')
            negative = *p_++ == '-';
        i64 value = 0;
        int digits = 0;
        while (*p_ >= '0' && *p_ <= '9') {
            value = value * 10 + (*p_++ - '0');
            // Checking after each digit keeps the value far below the 64-bit limit however long
            // the digit run is. The bound is the same for both signs, so the negation and the cast
            // below also fit.
            if (value > i64(std::numeric_limits<i32>::max()))
                return false;
            ++digits;
        }
        if (digits == 0)
            return false;
        out = i32(negative ? -value : value);
        return true;
    }

    bool word(std::string& out)
    {
        skip_blanks();
        out.clear();
        // A word stops at 63 characters. The rest of a longer one stays in the text, where the
        // next key finds it instead of its literal.
        while (*p_ && !is_blank(*p_) && out.size() < 63)
            out.push_back(*p_++);
        return !out.empty();
    }

private:
    // Tests character codes rather than the locale: tab, line feed, vertical tab, form feed and
    // carriage return are the contiguous range from \t to \r.
    static bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void skip_blanks()
    {
        while (is_blank(*p_))
            ++p_;
    }
    const char* p_;
};

struct ChdTrackText {
    i32 track = 0;
    std::string type;
    i32 frames = 0;
    i32 pregap = 0;
    std::string pregap_type;
};

// Reads the description that has pregap fields, such as "TRACK:2 TYPE:AUDIO SUBTYPE:NONE
// FRAMES:1000 PREGAP:150 PGTYPE:VAUDIO PGSUB:NONE POSTGAP:0". The chain stops at the first
// mismatch, so the fields must come in this order and out may be left half filled on failure. The
// subtypes and the postgap are read only to check the form, then dropped.
bool parse_cht2(const char* text, ChdTrackText& out)
{
    TrackTextScanner s(text);
    std::string subtype;
    std::string pregap_sub;
    i32 postgap = 0;
    return s.key("TRACK:") && s.number(out.track) && s.key("TYPE:") && s.word(out.type) && s.key("SUBTYPE:") &&
           s.word(subtype) && s.key("FRAMES:") && s.number(out.frames) && s.key("PREGAP:") &&
           s.number(out.pregap) && s.key("PGTYPE:") && s.word(out.pregap_type) && s.key("PGSUB:") &&
           s.word(pregap_sub) && s.key("POSTGAP:") && s.number(postgap);
}

// The shorter description has no pregap fields. Zero and an empty type make OpenChd start the
// track at the current LBA with no gap.
bool parse_chtr(const char* text, ChdTrackText& out)
{
    TrackTextScanner s(text);
    std::string subtype;
    out.pregap = 0;
    out.pregap_type.clear();
    return s.key("TRACK:") && s.number(out.track) && s.key("TYPE:") && s.word(out.type) && s.key("SUBTYPE:") &&
           s.word(subtype) && s.key("FRAMES:") && s.number(out.frames);
}

// The frame holding the sector, from the hunk cache; for a pregap the CHD leaves out, a
// zero sector. Null when no span holds the LBA or the hunk does not decode.
const u8* chd_frame(CHDState& state, u32 lba, CHDTrackMode* mode)
{
    const CHDSpan* span = nullptr;
    for (const CHDSpan& candidate : state.spans) {
        // Subtracting after the lower bound check avoids adding first_lba and sector_count, a sum
        // that could wrap in 32 bits.
        if (lba >= candidate.first_lba && lba - candidate.first_lba < candidate.sector_count) {
            span = &candidate;
            break;
        }
    }
    if (!span)
        return nullptr;
    // Set before the test for a stored span, so the caller learns the kind of a left-out pregap
    // too and can pick the right offset.
    if (mode)
        *mode = span->mode;
    if (!span->stored)
        return kZeroSector;
    // Turns the LBA into a place in the file. For a span starting at LBA 150 and frame 0, LBA 160
    // is frame 10; with 8 frames per hunk that is hunk 1, frame 2.
    u64 frame = span->first_frame + (lba - span->first_lba);
    u64 hunk = frame / state.frames_per_hunk;
    u64 frame_in_hunk = frame % state.frames_per_hunk;
    // cached_hunk is a signed 32-bit number with -1 for none, so a larger hunk number could not be
    // remembered.
    if (hunk > u64(std::numeric_limits<i32>::max()))
        return nullptr;
    if (state.hunk_buffer.size() < frame_in_hunk * kChdFrameBytes + kSectorRawBytes)
        return nullptr;
    // One hunk is kept, which makes sequential reads decode each hunk once. The pointer returned
    // below goes into this buffer and holds good only until another hunk is loaded.
    if (state.cached_hunk != i32(hunk)) {
        if (chd_read(state.chd.get(), u32(hunk), state.hunk_buffer.data()) != ChdError::None) {
            // A failed read may have overwritten part of the buffer, so the hunk it held before
            // can no longer be trusted as cached.
            state.cached_hunk = -1;
            return nullptr;
        }
        state.cached_hunk = i32(hunk);
    }
    return state.hunk_buffer.data() + frame_in_hunk * kChdFrameBytes;
}

// Copies bytes of a CHD frame; the CHD keeps CD audio big-endian, and audio comes out
// little-endian, as a raw track file holds it. size is even, src starts on a sample.
void copy_frame_bytes(u8* dst, const u8* src, u32 size, CHDTrackMode mode)
{
    if (mode != CHDTrackMode::Audio) {
        std::memcpy(dst, src, size);
        return;
    }
    // Swaps the two bytes of each 16-bit sample: 12 34 becomes 34 12. An odd size would read and
    // write one byte too far.
    for (u32 i = 0; i < size; i += 2) {
        dst[i] = src[i + 1];
        dst[i + 1] = src[i];
    }
}

// Puts the tens in the high half of the byte: 42 becomes 0x42. Valid for 0 to 99, which the
// callers ensure with a remainder.
u8 to_bcd(u32 value)
{
    return u8(((value / 10) << 4) | (value % 10));
}

// CRC-16 with polynomial 0x1021, high bit first, starting from 0. ReadSubChannelQ inverts the
// result before storing it.
u16 subq_crc(const u8* data, size_t size)
{
    u16 crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= u16(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = u16((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Changes only the letters a to z, so name comparison does not depend on the locale and other
// bytes must match exactly.
std::string upper_ascii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Builds the value byte by byte, so it works at unaligned positions such as byte 158 of a sector
// and on a host of either byte order.
u32 le32(const u8* p)
{
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

} // namespace

// Called when the owning pointer in CHDState lets go, so each early return in OpenChd after the
// handle is stored also closes the file.
void ChdFileCloser::operator()(ChdFile* chd) const
{
    chd_close(chd);
}

// These kinds have frames with all 2352 bytes of a sector. The others hold only part of one, so
// read_chd_raw refuses them instead of making up the missing fields.
bool chd_mode_is_raw(CHDTrackMode mode)
{
    return mode == CHDTrackMode::Mode1Raw || mode == CHDTrackMode::Mode2Raw || mode == CHDTrackMode::Audio;
}

// The buffer must hold 2352 bytes. A left-out pregap of a raw kind succeeds with zeros. The mode
// is reported even on failure, and is Mode1 when no span holds the LBA.
bool read_chd_raw(CHDState& state, u32 lba, u8* buffer, CHDTrackMode* mode)
{
    CHDTrackMode span_mode = CHDTrackMode::Mode1;
    const u8* frame = chd_frame(state, lba, &span_mode);
    if (mode)
        *mode = span_mode;
    if (!frame || !chd_mode_is_raw(span_mode))
        return false;
    copy_frame_bytes(buffer, frame, kSectorRawBytes, span_mode);
    return true;
}

ISOReader::ISOReader() = default;

ISOReader::~ISOReader()
{
    Close();
}

// Leaves open_error_ alone, so the reason for a refusal can still be read after the reader is
// closed. Dropping the segments closes their streams, and dropping chd_ closes the CHD.
void ISOReader::Close()
{
    segments_.clear();
    chd_.reset();
    tracks_.clear();
    volume_id_.clear();
    image_path_.clear();
    root_lba_ = 0;
    root_size_ = 0;
    open_ = false;
}

// Throws away whatever a partly finished Open has built. The reason is taken by value, so it
// survives the clearing, and the constant false lets callers return the call directly.
bool ISOReader::Refuse(std::string reason)
{
    Close();
    open_error_ = std::move(reason);
    return false;
}

namespace {

// The 12 bytes that open every raw data sector.
constexpr u8 kSectorSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Whether a track file holds 2352-byte sectors. The first sector settles it when it opens
// with the sync pattern of a raw data sector; a file whose first track is CD audio is raw
// too (audio sectors carry no sync). Otherwise the file is an ISO of 2048-byte sectors
// unless its size is a whole number of raw sectors and no whole number of ISO sectors.
bool file_is_raw(std::ifstream& in, u64 size, bool audio_first)
{
    u8 head[sizeof kSectorSync] = {};
    // Seeking to the end or an earlier short read may have left flags set that would make this
    // seek and read fail.
    in.clear();
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const bool read = in.gcount() == std::streamsize(sizeof head);
    in.clear();
    if (read && size >= kSectorRawBytes && std::memcmp(head, kSectorSync, sizeof head) == 0)
        return true;
    if (audio_first)
        return true;
    // A size of 235,200 is 100 raw sectors and no whole number of ISO sectors, so it is raw. A
    // size of 301,056 is both 128 raw and 147 ISO sectors, and is taken as ISO.
    return size % kSectorUserBytes != 0 && size % kSectorRawBytes == 0;
}

std::string quoted_name(const std::string& path)
{
    return "\"" + fs::path(path).filename().string() + "\"";
}

// The names of single-file images: a file named so is read as one, whatever it holds.
bool has_image_extension(const fs::path& path)
{
    for (const char* ext : {".bin", ".img", ".iso", ".car"})
        if (DUREzavorV4::path_has_extension_ci(path, ext))
            return true;
    return false;
}

// Whether a file of another name holds a disc's sectors: it opens with the sync pattern of
// a raw data sector, or its sector 16 is an ISO 9660 volume descriptor (in 2048-byte
// sectors, or in raw ones of either mode).
bool content_is_disc(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    u8 head[sizeof kSectorSync] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() == std::streamsize(sizeof head) && std::memcmp(head, kSectorSync, sizeof head) == 0)
        return true;
    // The three places are byte 32768 for 2048-byte sectors, and 37648 and 37656 for raw sectors
    // with 16 or 24 bytes ahead of the user data.
    for (const u64 at : {u64(16) * kSectorUserBytes, u64(16) * kSectorRawBytes + 16, u64(16) * kSectorRawBytes + 24}) {
        u8 id[6] = {};
        // On a file shorter than an earlier position the last read set the failure flags, and they
        // would block the next seek.
        in.clear();
        in.seekg(std::streamoff(at));
        in.read(reinterpret_cast<char*>(id), sizeof id);
        if (in.gcount() == std::streamsize(sizeof id) && id[0] == 1 && std::memcmp(id + 1, "CD001", 5) == 0)
            return true;
    }
    return false;
}

} // namespace

// The sheet is judged first, then each file becomes a segment, and only then are the tracks
// placed, because their checks need the segment sizes. Each failing step names its cause through
// Refuse; an image without an ISO 9660 volume still opens.
bool ISOReader::Open(const std::string& path)
{
    Close();
    open_error_.clear();
    fs::path image(path);
    std::error_code ec;
    auto status = fs::status(image, ec);
    if (ec || !fs::exists(status))
        return Refuse("The disc image " + quoted_name(path) + " does not exist.");
    if (DUREzavorV4::path_has_extension_ci(image, ".chd"))
        return OpenChd(path);

    std::vector<std::string> files;
    std::vector<bool> audio_first;  // per file: its first track is CD audio
    DUREzavorV4::CueSheet sheet;
    const bool is_cue = DUREzavorV4::path_has_extension_ci(image, ".cue");
    if (is_cue) {
        sheet = DUREzavorV4::parse_cue_sheet(image);
        if (!sheet.opened)
            return Refuse("The cue sheet " + quoted_name(path) + " could not be read.");
        if (sheet.not_text)
            return Refuse("The cue sheet " + quoted_name(path) + " is not a text file.");
        if (sheet.too_many_entries)
            return Refuse("The cue sheet " + quoted_name(path) + " lists more than the " +
                          std::to_string(DUREzavorV4::kCueMaxEntries) + " tracks or files a disc can hold.");
        if (sheet.files.empty())
            return Refuse("The cue sheet " + quoted_name(path) + " names no FILE.");
        if (sheet.has_non_binary_file())
            return Refuse("The cue sheet " + quoted_name(path) + " references a track file that is not BINARY.");
        audio_first.assign(sheet.files.size(), false);
        std::vector<bool> seen(sheet.files.size(), false);
        for (const auto& track : sheet.tracks) {
            // Only the first track listed for a file counts, since file_is_raw looks at the start
            // of the file. A file with data first and audio after it keeps false.
            if (track.file_index < seen.size() && !seen[track.file_index]) {
                seen[track.file_index] = true;
                audio_first[track.file_index] = track.audio;
            }
        }
        for (const auto& file : sheet.files)
            files.push_back(file.path.string());
    } else {
        // Anything else is read as one raw image only when its name or its bytes say it is
        // one: a document or an archive given by mistake is refused, not run.
        if (!has_image_extension(image) && fs::is_regular_file(status) && !content_is_disc(image))
            return Refuse("The file " + quoted_name(path) +
                          " is not a disc image: its name ends in none of .cue, .chd, .bin, .img, .iso and .car, and "
                          "it holds no CD sectors or ISO 9660 volume.");
        files.push_back(path);
        audio_first.push_back(false);
    }

    // Files are laid end to end in sheet order: after a file of 1000 sectors, the next one starts
    // at LBA 1000.
    u64 next_lba = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        BinSegment segment;
        segment.path = file;
        auto file_status = fs::status(file, ec);
        if (ec || !fs::is_regular_file(file_status))
            return Refuse("The track file " + quoted_name(file) + " does not exist or is not a file.");
        segment.stream = std::make_unique<std::ifstream>(fs::path(file), std::ios::binary);
        if (!*segment.stream)
            return Refuse("The track file " + quoted_name(file) + " could not be opened.");
        segment.stream->seekg(0, std::ios::end);
        auto end = segment.stream->tellg();
        // tellg gives -1 on failure, which would become a huge size once made unsigned.
        if (end <= 0)
            return Refuse("The track file " + quoted_name(file) + " is empty.");
        u64 size = u64(end);
        segment.raw = file_is_raw(*segment.stream, size, audio_first[i]);
        // A partial last sector holds no sector: it is left out.
        u64 count = size / (segment.raw ? kSectorRawBytes : kSectorUserBytes);
        if (count == 0)
            return Refuse("The track file " + quoted_name(file) + " is smaller than one sector.");
        // Written as a subtraction so that it cannot overflow; next_lba never exceeds kMaxSectors
        // because each earlier file passed this test.
        if (count > kMaxSectors - next_lba)
            return Refuse("The disc image " + quoted_name(path) + " holds more sectors than a disc can address.");
        segment.first_lba = u32(next_lba);
        segment.sector_count = u32(count);
        next_lba += count;
        segments_.push_back(std::move(segment));
    }

    if (is_cue) {
        // Without a track the sheet says nothing of where the disc's sectors are: its file
        // is not read as some raw image in its place.
        if (sheet.tracks.empty())
            return Refuse("The cue sheet " + quoted_name(path) + " has no TRACK line.");
        if (const DUREzavorV4::CueTrack* track = sheet.unreadable_track())
            return Refuse("The cue sheet " + quoted_name(path) + " gives track " + std::to_string(track->number) +
                          " the sector layout " + track->mode + ", which is not read here.");
        // Every INDEX must name a sector of its file, and the tracks of one file must follow
        // one another: a position past the end or behind the track before would map the
        // track onto sectors of another track or file.
        const DUREzavorV4::CueTrack* previous = nullptr;
        for (const auto& cue_track : sheet.tracks) {
            const BinSegment& segment = segments_[cue_track.file_index];
            const std::string name = quoted_name(segment.path);
            const std::string which = "Track " + std::to_string(cue_track.number) + " of the cue sheet ";
            // The track begins at INDEX 00 when it has one, so its pregap takes part in the order
            // checks as well.
            const i32 first = cue_track.has_index0 ? cue_track.index0 : cue_track.index1;
            // The casts turn a negative position into a very large one, so it is refused here too.
            if (u32(cue_track.index1) >= segment.sector_count || u32(first) >= segment.sector_count)
                return Refuse(which + "starts past the end of its file " + name + ".");
            if (first > cue_track.index1 ||
                (previous && previous->file_index == cue_track.file_index && first < previous->index1))
                return Refuse(which + "has an INDEX that goes backwards in " + name + ".");
            previous = &cue_track;
            CDTrack track;
            track.number = cue_track.number;
            track.audio = cue_track.audio;
            // INDEX positions count from the start of their file. With the file at LBA 1000, INDEX
            // 00 at 0 and INDEX 01 at 150, the pregap begins at 1000 and the track at 1150.
            track.start_lba = segment.first_lba + u32(cue_track.index1);
            track.pregap_lba =
                cue_track.has_index0 ? segment.first_lba + u32(cue_track.index0) : track.start_lba;
            tracks_.push_back(track);
        }
    }
    // Only a single-file image gets here without tracks: the whole file becomes data track 1 at
    // LBA 0.
    if (tracks_.empty())
        tracks_.push_back(CDTrack{1, false, 0, 0});

    // For a cue sheet this is the first track file, not the sheet.
    image_path_ = segments_.front().path;
    // Must be set before the descriptor is parsed, because ReadSector refuses while the reader is
    // closed.
    open_ = true;
    // A disc without a readable volume, such as an audio CD, stays open for sector reads. The zero
    // root makes directory listings come back empty.
    if (!ParseVolumeDescriptor()) {
        volume_id_.clear();
        root_lba_ = 0;
        root_size_ = 0;
    }
    return true;
}

bool ISOReader::OpenChd(const std::string& path)
{
    // Everything is built in locals and moved into the members after the last check, so a refusal
    // part way leaves no half-described disc.
    auto state = std::make_unique<CHDState>();
    ChdFile* raw = nullptr;
    std::string reason;
    if (chd_open(path, &raw, &reason) != ChdError::None)
        return Refuse(reason.empty() ? "The CHD image could not be opened." : reason);
    state->chd.reset(raw);
    const ChdHeader* header = chd_get_header(raw);
    // Rules out a division by zero in chd_frame and a frame split across two hunks.
    if (header->hunk_bytes == 0 || header->hunk_bytes % kChdFrameBytes != 0)
        return Refuse("The CHD image is not a CD image (its hunks are no whole number of CD frames).");
    state->hunk_bytes = header->hunk_bytes;
    state->frames_per_hunk = header->hunk_bytes / kChdFrameBytes;
    state->hunk_buffer.assign(header->hunk_bytes, 0);
    state->cached_hunk = -1;
    const u64 frames_in_image = header->logical_bytes / kChdFrameBytes;

    std::vector<CDTrack> tracks;
    // Two counters run side by side: lba_cursor counts disc sectors, including pregaps the file
    // leaves out, and frame_cursor counts frames in the file, including padding between tracks.
    // They drift apart as tracks are added.
    u64 lba_cursor = 0;
    u64 frame_cursor = 0;
    for (int i = 0; i < kMaxChdTracks; ++i) {
        const std::string which = "The CHD's track " + std::to_string(i + 1) + " ";
        char text[256] = {};
        ChdTrackText entry;
        // The description with pregap fields is asked for first and the shorter one only when
        // there is none. The list ends at the first index that has neither. Passing 255 leaves the
        // last zero byte in place, so the scanner finds an end.
        ChdError error = chd_get_metadata(raw, kChdMetadataTagCdTrack2, u32(i), text, 255);
        if (error == ChdError::None) {
            if (!parse_cht2(text, entry))
                return Refuse(which + "has a track description that cannot be read.");
        } else if (error == ChdError::MetadataNotFound) {
            error = chd_get_metadata(raw, kChdMetadataTagCdTrack, u32(i), text, 255);
            if (error == ChdError::MetadataNotFound)
                break;
            if (error != ChdError::None || !parse_chtr(text, entry))
                return Refuse(which + "has a track description that cannot be read.");
        } else {
            return Refuse(which + "description cannot be read (" + std::string(chd_error_string(error)) + ").");
        }
        auto mode = mode_from_text(entry.type);
        // Descriptions must be numbered 1, 2, 3 without a gap, and a track without frames would
        // give an empty span.
        if (entry.track != i + 1 || entry.frames < 1)
            return Refuse(which + "is numbered or sized wrongly.");
        if (!mode)
            return Refuse(which + "has the unknown kind \"" + entry.type + "\".");

        u64 data_start = lba_cursor;
        u64 start_lba = lba_cursor;
        if (entry.pregap > 0) {
            // A leading V in the pregap type means the gap's frames are in the file and counted in
            // FRAMES. With the cursor at 1000 and a pregap of 150, the data then begins at LBA
            // 1000 and the track at 1150. Otherwise LBAs 1000 to 1149 become a zero span and the
            // data begins at 1150.
            bool stored_pregap = !entry.pregap_type.empty() && (entry.pregap_type[0] == 'V' || entry.pregap_type[0] == 'v');
            if (!stored_pregap) {
                state->spans.push_back(CHDSpan{u32(lba_cursor), u32(entry.pregap), 0, *mode, false});
                data_start = lba_cursor + u64(entry.pregap);
                start_lba = data_start;
            } else {
                // The smaller value keeps the start from going beyond the end of the track's own
                // frames when the stated pregap is longer than the track.
                start_lba = lba_cursor + u64(std::min(entry.pregap, entry.frames));
            }
        }
        // The track list must stay inside the frames the image holds and within what an
        // LBA can count.
        if (data_start + u64(entry.frames) > kMaxSectors || frame_cursor + u64(entry.frames) > frames_in_image)
            return Refuse(which + "runs past the frames the image holds.");
        state->spans.push_back(CHDSpan{u32(data_start), u32(entry.frames), frame_cursor, *mode, true});
        // The pregap begins at the old cursor whether its frames are stored or not; without a
        // pregap it equals the start.
        tracks.push_back(CDTrack{entry.track, *mode == CHDTrackMode::Audio, u32(start_lba), u32(lba_cursor)});
        lba_cursor = data_start + u64(entry.frames);
        // Each track in a CHD is padded to a multiple of 4 frames, so the next one starts at the
        // rounded position: 10 frames move the cursor from 0 to 12. Without this, later tracks
        // would be read from the wrong frames.
        frame_cursor = (frame_cursor + u64(entry.frames) + 3) / 4 * 4;
    }
    if (tracks.empty())
        return Refuse("The CHD image describes no CD track.");

    state->total_sectors = u32(lba_cursor);
    chd_ = std::move(state);
    tracks_ = std::move(tracks);
    image_path_ = path;
    open_ = true;
    if (!ParseVolumeDescriptor()) {
        volume_id_.clear();
        root_lba_ = 0;
        root_size_ = 0;
    }
    return true;
}

// Segments follow one another without gaps, so null means the LBA lies past the last file or that
// there are no segments.
const BinSegment* ISOReader::SegmentForLBA(u32 lba) const
{
    for (const BinSegment& segment : segments_)
        if (lba >= segment.first_lba && lba - segment.first_lba < segment.sector_count)
            return &segment;
    return nullptr;
}

u32 ISOReader::GetSectorCount() const
{
    if (!open_)
        return 0;
    if (chd_)
        return chd_->total_sectors;
    if (segments_.empty())
        return 0;
    // With no gaps between segments, the end of the last one is the total.
    return segments_.back().first_lba + segments_.back().sector_count;
}

// Gives the 2048 user bytes, so the buffer must be at least that long. After a false result from a
// track file its contents may be partly overwritten.
bool ISOReader::ReadSector(u32 lba, u8* buffer)
{
    if (!open_ || !buffer)
        return false;
    if (chd_) {
        CHDTrackMode mode = CHDTrackMode::Mode1;
        const u8* frame = chd_frame(*chd_, lba, &mode);
        if (!frame)
            return false;
        // The user data of an audio frame starts at an even offset: its samples stay whole.
        copy_frame_bytes(buffer, frame + user_data_offset(mode), kSectorUserBytes, mode);
        return true;
    }
    const BinSegment* segment = SegmentForLBA(lba);
    if (!segment)
        return false;
    u64 index = lba - segment->first_lba;
    // The position is computed in 64 bits because large images pass 4 GB. Sector 16 of a raw file
    // is read from byte 16 * 2352 + 24 = 37656, and of an ISO file from byte 32768.
    u64 offset = segment->raw ? index * kSectorRawBytes + 24 : index * kSectorUserBytes;
    std::ifstream& in = *segment->stream;
    // A stream that once ran past its end would refuse every later seek, so the flags are cleared
    // before and after each read.
    in.clear();
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(buffer), kSectorUserBytes);
    bool ok = in.gcount() == std::streamsize(kSectorUserBytes);
    in.clear();
    return ok;
}

// The buffer must hold 2352 bytes. A file of 2048-byte sectors has no sync, header or error
// correction to give, so the call fails for it.
bool ISOReader::ReadRawSector(u32 lba, u8* buffer)
{
    if (!open_ || !buffer)
        return false;
    if (chd_)
        return read_chd_raw(*chd_, lba, buffer);
    const BinSegment* segment = SegmentForLBA(lba);
    if (!segment || !segment->raw)
        return false;
    std::ifstream& in = *segment->stream;
    in.clear();
    in.seekg(std::streamoff(u64(lba - segment->first_lba) * kSectorRawBytes));
    in.read(reinterpret_cast<char*>(buffer), kSectorRawBytes);
    bool ok = in.gcount() == std::streamsize(kSectorRawBytes);
    in.clear();
    return ok;
}

// Makes up the position data from the track list instead of reading it from the image, so it also
// answers for LBAs past the end. The buffer takes 12 bytes.
bool ISOReader::ReadSubChannelQ(u32 lba, u8* buffer, bool* crc_ok)
{
    if (!buffer || !crc_ok || !open_)
        return false;
    i32 number = 1;
    // Relies on the tracks being in rising order: the last one starting at or before the LBA is
    // chosen. Sectors in the pregap of track 2 therefore still count as track 1.
    for (const CDTrack& track : tracks_) {
        if (lba < track.start_lba)
            break;
        number = track.number;
    }
    const CDTrack* track = FindTrack(number);
    u32 relative = lba;
    if (track)
        relative = track->start_lba > lba ? 0 : lba - track->start_lba;
    // Disc time begins 150 sectors, or two seconds, ahead of LBA 0. With 75 sectors a second, LBA
    // 16 is sector 166 and reads as 00:02:16.
    u32 absolute = lba + 150;

    // The high half of the byte is the control field, where 4 marks data, and the low half is 1
    // for position data.
    buffer[0] = (track && track->audio) ? 0x01 : 0x41;
    buffer[1] = to_bcd(u32(number) % 100);
    buffer[2] = 0x01;
    // A minute is 60 * 75 = 4500 sectors. The remainders keep each part within two decimal digits
    // for to_bcd.
    buffer[3] = to_bcd((relative / 4500) % 100);
    buffer[4] = to_bcd((relative / 75) % 60);
    buffer[5] = to_bcd(relative % 75);
    buffer[6] = to_bcd((absolute / 4500) % 100);
    buffer[7] = to_bcd((absolute / 75) % 60);
    buffer[8] = to_bcd(absolute % 75);
    buffer[9] = 0;
    u16 crc = u16(~subq_crc(buffer, 10));
    buffer[10] = u8(crc);
    buffer[11] = u8(crc >> 8);
    *crc_ok = true;
    return true;
}

const CDTrack* ISOReader::FindTrack(i32 number) const
{
    for (const CDTrack& track : tracks_)
        if (track.number == number)
            return &track;
    return nullptr;
}

// Gives 0 both for an unknown track and for one that starts at LBA 0, so the result alone does not
// show that the track exists.
u32 ISOReader::TrackStartLBA(i32 number) const
{
    const CDTrack* track = FindTrack(number);
    return track ? track->start_lba : 0;
}

u32 ISOReader::TrackPregapLBA(i32 number) const
{
    const CDTrack* track = FindTrack(number);
    return track ? track->pregap_lba : 0;
}

bool ISOReader::TrackIsAudio(i32 number) const
{
    const CDTrack* track = FindTrack(number);
    return track && track->audio;
}

// ISO 9660 stores such a number twice, little-endian and then big-endian; only the first four
// bytes are read.
u32 ISOReader::Read733(const u8* field)
{
    return le32(field);
}

bool ISOReader::ParseVolumeDescriptor()
{
    u8 sector[kSectorUserBytes];
    // The primary volume descriptor lies in sector 16 and is known by type 1 and "CD001". The &&
    // order matters: the buffer holds nothing until the read has succeeded.
    if (!ReadSector(16, sector) || sector[0] != 1 || std::memcmp(sector + 1, "CD001", 5) != 0)
        return false;
    volume_id_.clear();
    // The name field is padded to 32 bytes with blanks. Blanks inside it go as well, so "MY DISC"
    // becomes "MYDISC".
    for (int i = 40; i < 72; ++i)
        if (sector[i] != 0x00 && sector[i] != 0x20)
            volume_id_.push_back(char(sector[i]));
    // The root directory record is embedded at byte 156, which puts its extent at 156 + 2 and its
    // size at 156 + 10, the same offsets ParseDirectoryRecord uses.
    root_lba_ = le32(sector + 158);
    root_size_ = le32(sector + 166);
    return true;
}

// The caller must make sure that record[0] bytes can be read, as the name is checked only against
// that length. On false, out is untouched.
bool ISOReader::ParseDirectoryRecord(const u8* record, ISOFileEntry& out)
{
    u32 length = record[0];
    if (length <= 32)
        return false;
    u32 name_length = record[32];
    // The name must lie inside the record: a longer claim would read past it.
    if (name_length == 0 || 33 + name_length > length)
        return false;
    out.extent_lba = le32(record + 2);
    out.size = le32(record + 10);
    out.is_directory = (record[25] & 0x02) != 0;
    const char* name = reinterpret_cast<const char*>(record + 33);
    // A one-byte name of 0 stands for the directory itself and 1 for its parent; they get readable
    // names so that listings can leave them out.
    if (name_length == 1 && name[0] == 0x00) {
        out.name = ".";
    } else if (name_length == 1 && name[0] == 0x01) {
        out.name = "..";
    } else {
        size_t end = 0;
        // Cuts off the version suffix: "SYSTEM.CNF;1" becomes "SYSTEM.CNF".
        while (end < name_length && name[end] != ';')
            ++end;
        out.name.assign(name, end);
    }
    return true;
}

std::vector<ISOFileEntry> ISOReader::ListFilesByLBA(u32 lba, u32 size)
{
    std::vector<ISOFileEntry> entries;
    // LBA 0 is what a disc without a volume has as its root, so it lists as empty. The upper bound
    // keeps a damaged size field from causing a huge allocation.
    if (!open_ || lba == 0 || size == 0 || size > kMaxDirectoryBytes)
        return entries;
    // Rounds up to whole sectors: 3000 bytes take 2. The sum is made in 64 bits so that an extent
    // near the 32-bit limit cannot wrap past the check below.
    u64 sectors = (u64(size) + kSectorUserBytes - 1) / kSectorUserBytes;
    if (u64(lba) + sectors > GetSectorCount())
        return entries;
    std::vector<u8> data(sectors * kSectorUserBytes, 0);
    for (u64 i = 0; i < sectors; ++i)
        if (!ReadSector(u32(lba + i), data.data() + i * kSectorUserBytes))
            return {};

    size_t pos = 0;
    while (pos < data.size()) {
        u32 length = data[pos];
        if (length == 0) {
            // Records do not cross a sector boundary, so a zero length in mid-sector is padding:
            // from position 1990 the scan goes on at 2048. A zero at the start of a sector means
            // there are no more records.
            if (pos % kSectorUserBytes == 0)
                break;
            size_t next = (pos / kSectorUserBytes + 1) * kSectorUserBytes;
            if (next >= size || next >= data.size() || data[next] == 0)
                break;
            pos = next;
            continue;
        }
        if (pos + length > data.size())
            break;
        // Shorter records cannot hold the fixed fields and are stepped over. The length is not
        // zero here, so the scan always moves forward.
        if (length >= 33) {
            ISOFileEntry entry;
            if (ParseDirectoryRecord(&data[pos], entry) && entry.name != "." && entry.name != "..")
                entries.push_back(std::move(entry));
        }
        pos += length;
    }
    return entries;
}

// Goes one level deep: the name is looked up among the directories in the root, and an empty name
// gives the root itself. An unknown name and an empty directory both give an empty list.
std::vector<ISOFileEntry> ISOReader::ListFiles(const std::string& directory)
{
    if (!open_)
        return {};
    std::vector<ISOFileEntry> root = ListFilesByLBA(root_lba_, root_size_);
    if (directory.empty())
        return root;
    const std::string wanted = upper_ascii(directory);
    for (const ISOFileEntry& entry : root) {
        // A directory recorded with size 0 is read as one sector, since ListFilesByLBA would
        // otherwise turn it away.
        if (entry.is_directory && upper_ascii(entry.name) == wanted)
            return ListFilesByLBA(entry.extent_lba, entry.size == 0 ? kSectorUserBytes : entry.size);
    }
    return {};
}

bool ISOReader::FindFile(const std::string& path, ISOFileEntry& out)
{
    if (!open_)
        return false;
    std::string directory;
    std::string name = path;
    // Splits at the first slash, or at the first backslash when there is no slash. A leading
    // separator leaves the directory empty, which means the root. A deeper path keeps a separator
    // in the name and matches nothing.
    size_t separator = path.find('/');
    if (separator == std::string::npos)
        separator = path.find('\\');
    if (separator != std::string::npos) {
        directory = path.substr(0, separator);
        name = path.substr(separator + 1);
    }
    const std::string wanted = upper_ascii(name);
    for (const ISOFileEntry& entry : ListFiles(directory)) {
        // The first entry that matches wins; out is left as it was when none does.
        if (upper_ascii(entry.name) == wanted) {
            out = entry;
            return true;
        }
    }
    return false;
}

u64 ISOReader::ReadFile(const std::string& path, u8* buffer, u64 capacity)
{
    ISOFileEntry entry;
    if (!buffer || !FindFile(path, entry))
        return 0;
    u64 amount = std::min<u64>(capacity, entry.size);
    u64 copied = 0;
    u8 sector[kSectorUserBytes];
    // The LBA is counted in 64 bits so that an extent near the 32-bit limit ends the loop instead
    // of wrapping to sector 0. A failed sector stops the copy, and the result is then the bytes
    // copied before it.
    for (u64 lba = entry.extent_lba; copied < amount; ++lba) {
        if (lba > std::numeric_limits<u32>::max() || !ReadSector(u32(lba), sector))
            break;
        // Going through a sector buffer keeps the last, partial sector inside the caller's memory:
        // 3000 bytes are copied as 2048 and then 952.
        u64 chunk = std::min<u64>(kSectorUserBytes, amount - copied);
        std::memcpy(buffer + copied, sector, chunk);
        copied += chunk;
    }
    return copied;
}

// A missing file and an empty one both give 0; FindFile tells them apart.
u64 ISOReader::GetFileSize(const std::string& path)
{
    ISOFileEntry entry;
    return FindFile(path, entry) ? entry.size : 0;
}

} // namespace PS1
