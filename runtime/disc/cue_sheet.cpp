/*
 * Turns the text of a cue sheet into a CueSheet record and answers questions about that record.
 * parse_cue_sheet reads the file line by line through read_line, makes an upper-cased copy for
 * keyword matching, and lets LineScanner pull the numbers out of TRACK and INDEX lines. The lines
 * depend on their order: a FILE line sets the current file, a TRACK line opens a track, and the
 * track is stored when its INDEX 01 arrives. Lines that do not match are passed over without an
 * error, so a caller has to ask usable() or the finer queries before it relies on the entries.
 * File names go through resolve_cue_relative_file, which touches the file system while parsing.
 */
#include "runtime/disc/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <optional>
#include "runtime/platform/psx_types.h"

namespace DUREzavorV4 {

namespace fs = std::filesystem;

namespace {

bool is_blank(char c)
{
    // The cast matters: isspace is undefined for negative values, which a plain char holds for
    // bytes from 0x80 up where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Folds only a to z, so bytes outside ASCII, such as those of a UTF-8 name, have to match exactly.
bool equal_ci(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    return true;
}

// A tiny reader with the matching rules of the C library's formatted input: a blank in the
// pattern skips any run of white space, a number may have blanks and a sign before its
// digits. Numbers that do not fit 32 bits do not match.
class LineScanner {
public:
    explicit LineScanner(const std::string& text) : text_(text) {}

    void skip_blanks()
    {
        while (pos_ < text_.size() && is_blank(text_[pos_]))
            ++pos_;
    }

    // Matches from the current position without skipping blanks. On a mismatch the position stays
    // behind the part that did match, so a scanner is not rewound for a second attempt.
    bool literal(const char* word)
    {
        for (size_t i = 0; word[i]; ++i, ++pos_)
            if (pos_ >= text_.size() || text_[pos_] != word[i])
                return false;
        return true;
    }

    std::optional<i32> number()
    {
        skip_blanks();
        bool negative = false;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            negative = text_[pos_++] == '-';
        size_t digits = 0;
        i64 value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_++] - '0');
            // The limit is one above the i32 maximum so that the digits of -2147483648 still pass;
            // the sign is applied later. Stopping here also keeps value small enough that the next
            // multiplication by 10 cannot overflow 64 bits.
            if (value > i64(std::numeric_limits<i32>::max()) + 1)
                return std::nullopt;
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        value = negative ? -value : value;
        // Catches +2147483648, which the check inside the loop lets through.
        if (value > std::numeric_limits<i32>::max() || value < std::numeric_limits<i32>::min())
            return std::nullopt;
        return i32(value);
    }

    // Takes at most max_chars characters and leaves the rest of a longer word unread. Nothing but
    // blanks up to the end gives no value, so a returned word is never empty.
    std::optional<std::string> word(size_t max_chars)
    {
        skip_blanks();
        size_t start = pos_;
        while (pos_ < text_.size() && !is_blank(text_[pos_]) && pos_ - start < max_chars)
            ++pos_;
        if (pos_ == start)
            return std::nullopt;
        return text_.substr(start, pos_ - start);
    }

private:
    // Held by reference: the scanned string must outlive the scanner and stay unchanged while it
    // is in use.
    const std::string& text_;
    size_t pos_ = 0;
};

// The first blank-delimited word at or after from: its start and length, or npos.
std::pair<size_t, size_t> first_word(const std::string& line, size_t from)
{
    size_t start = from;
    while (start < line.size() && is_blank(line[start]))
        ++start;
    if (start >= line.size())
        return {std::string::npos, 0};
    size_t end = start;
    while (end < line.size() && !is_blank(line[end]))
        ++end;
    return {start, end - start};
}

// "FILE" as the first keyword of the line (the upper-cased copy): where it ends, or npos.
// Only the line's first word counts, so a TITLE, REM or CDTEXTFILE line that carries the
// letters somewhere names no track file.
size_t file_keyword_end(const std::string& upper)
{
    auto [start, length] = first_word(upper, 0);
    if (start == std::string::npos || length != 4 || upper.compare(start, 4, "FILE") != 0)
        return std::string::npos;
    return start + 4;
}

// Gives no value when the line has no usable name: nothing after the keyword, an opening quote
// without a closing one, or an empty pair of quotes. keyword_end was found in the upper-cased copy
// and is valid here because both strings have the same length.
std::optional<CueFileRef> parse_file_line(const std::string& line, size_t keyword_end, const fs::path& base)
{
    std::string name;
    size_t name_end = 0;
    // A quoted name may contain blanks. An unquoted one ends at the first blank, so FILE my
    // disc.bin BINARY gives the name my and the type disc.bin.
    size_t open_quote = line.find('"', keyword_end);
    if (open_quote != std::string::npos) {
        size_t close_quote = line.find('"', open_quote + 1);
        if (close_quote == std::string::npos || close_quote == open_quote + 1)
            return std::nullopt;
        name = line.substr(open_quote + 1, close_quote - open_quote - 1);
        name_end = close_quote + 1;
    } else {
        auto [start, length] = first_word(line, keyword_end);
        if (start == std::string::npos)
            return std::nullopt;
        name = line.substr(start, length);
        name_end = start + length;
    }
    std::string type;
    auto [type_start, type_length] = first_word(line, name_end);
    if (type_start != std::string::npos)
        type = line.substr(type_start, type_length);

    // Without a type word, type stays empty and both flags end up false, which makes
    // has_non_binary_file() true for the sheet.
    CueFileRef ref;
    ref.name = name;
    ref.binary = equal_ci(type, "BINARY");
    ref.audio = equal_ci(type, "WAVE") || equal_ci(type, "MP3") || equal_ci(type, "AIFF");
    ref.path = resolve_cue_relative_file(base, name);
    std::error_code ec;
    auto status = fs::status(ref.path, ec);
    ref.exists = !ec && fs::exists(status) && !fs::is_directory(status);
    return ref;
}

// Reads one line of at most kCueMaxLine bytes. A longer line is consumed and reported as
// too long, so it can be skipped whole. False at the end of the input.
bool read_line(std::istream& in, std::string& line, bool& too_long, size_t& budget)
{
    line.clear();
    too_long = false;
    bool any = false;
    int c;
    // The budget is shared by all lines and is charged for the bytes of an overlong line too, so
    // skipping such lines cannot extend the read. Once it is used up, the next call returns false
    // just as at the end of the file.
    while (budget > 0 && (c = in.get()) != std::char_traits<char>::eof()) {
        --budget;
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < kCueMaxLine)
            line.push_back(char(c));
        else
            too_long = true;
    }
    // True for a last line without a newline, false only when not a single byte was read.
    return any;
}

} // namespace

// The comparison is case-sensitive and expects the upper-case word the parser stores. For
// MODE2/2352 the part after the last slash is 2352, which is accepted; MODE2/2336 and a word with
// no slash such as CDG are refused.
bool cue_track_mode_readable(const std::string& mode)
{
    if (mode == "AUDIO")
        return true;
    const size_t slash = mode.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string size = mode.substr(slash + 1);
    return size == "2352" || size == "2048";
}

bool CueSheet::usable() const
{
    if (!opened || not_text || too_many_entries || files.empty() || tracks.empty() || unreadable_track())
        return false;
    for (const CueFileRef& file : files)
        if (!file.binary || !file.exists)
            return false;
    return true;
}

// The pointer refers into tracks, so it is valid only while the sheet lives and that vector is not
// changed.
const CueTrack* CueSheet::unreadable_track() const
{
    for (const CueTrack& track : tracks)
        if (!cue_track_mode_readable(track.mode))
            return &track;
    return nullptr;
}

bool CueSheet::has_non_binary_file() const
{
    for (const CueFileRef& file : files)
        if (!file.binary)
            return true;
    return false;
}

bool CueSheet::has_audio_file() const
{
    return std::any_of(files.begin(), files.end(), [](const CueFileRef& file) { return file.audio; });
}

// A result of 0 may mean the first file or that no data track was found, even with files empty.
size_t CueSheet::data_file_index() const
{
    for (const CueTrack& track : tracks)
        if (!track.audio && track.file_index < files.size())
            return track.file_index;
    return 0;
}

CueSheet parse_cue_sheet(const fs::path& cue_path)
{
    CueSheet sheet;
    // Only a regular file is read: a named pipe would hold the open up.
    std::error_code ec;
    // On an error is_regular_file returns false, so a missing path also leaves here with opened
    // still false.
    if (!fs::is_regular_file(cue_path, ec))
        return sheet;
    std::ifstream in(cue_path, std::ios::binary);
    if (!in)
        return sheet;
    sheet.opened = true;
    const fs::path base = cue_path.parent_path();

    // State of the track being read. A track_number of 0 or less means no track is open, and INDEX
    // lines are ignored until a TRACK line sets a positive one.
    i32 track_number = -1;
    bool track_audio = false;
    std::string track_mode;
    i32 pending_index0 = 0;
    bool pending_has_index0 = false;

    std::string line;
    std::string upper;
    bool too_long = false;
    size_t budget = kCueMaxBytes;
    while (read_line(in, line, too_long, budget)) {
        // Text has no NUL and no control characters but the white-space ones (and the
        // end-of-file mark some old editors leave).
        for (char c : line) {
            // Checked before overlong lines are skipped, so the kept first 4096 bytes of such a
            // line count as well. Entries collected so far are dropped, which leaves a sheet with
            // opened and not_text set and both lists empty.
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 && b != '\t' && b != '\r' && b != '\f' && b != '\v' && b != 0x1A) {
                sheet.not_text = true;
                sheet.files.clear();
                sheet.tracks.clear();
                return sheet;
            }
        }
        if (too_long)
            continue;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Same length as line, byte for byte, so positions found in upper can be used in line.
        // File names are cut from line to keep their letter case.
        upper.resize(line.size());
        for (size_t i = 0; i < line.size(); ++i)
            upper[i] = char(std::toupper(static_cast<unsigned char>(line[i])));

        size_t keyword_end = file_keyword_end(upper);
        if (keyword_end != std::string::npos) {
            if (sheet.files.size() >= kCueMaxEntries)
                sheet.too_many_entries = true;  // not resolved: the sheet is refused anyway
            else if (auto ref = parse_file_line(line, keyword_end, base))
                sheet.files.push_back(std::move(*ref));
            // A FILE line closes the open track, so an INDEX that follows it counts only after
            // another TRACK line.
            track_number = -1;
            pending_index0 = 0;
            pending_has_index0 = false;
            continue;
        }

        {
            LineScanner scan(upper);
            scan.skip_blanks();
            // A TRACK line lacking a number or a mode changes nothing: it falls through to the
            // INDEX test below, which it fails.
            if (scan.literal("TRACK")) {
                auto number = scan.number();
                auto mode = number ? scan.word(31) : std::nullopt;
                if (number && mode) {
                    track_number = *number;
                    // Looks for AUDIO anywhere in the mode word, while cue_track_mode_readable()
                    // wants exactly that word.
                    track_audio = mode->find("AUDIO") != std::string::npos;
                    track_mode = *mode;
                    pending_index0 = 0;
                    pending_has_index0 = false;
                    continue;
                }
            }
        }

        // A fresh scanner, because the first one has already moved on while trying TRACK.
        LineScanner scan(upper);
        scan.skip_blanks();
        if (!scan.literal("INDEX"))
            continue;
        auto index = scan.number();
        // Each field is read only if the one before it matched, so a value in frames proves that
        // the other three are there too. The colon must follow the number directly, but blanks may
        // come after it.
        auto minutes = index ? scan.number() : std::nullopt;
        auto seconds = (minutes && scan.literal(":")) ? scan.number() : std::nullopt;
        auto frames = (seconds && scan.literal(":")) ? scan.number() : std::nullopt;
        if (!frames || track_number <= 0 || sheet.files.empty())
            continue;
        // A position must be a sector of the file: negative fields or one past 32 bits
        // would turn into a start somewhere else on the disc.
        if (*minutes < 0 || *seconds < 0 || *frames < 0)
            continue;
        // A second has 75 sectors, so 00:02:00 gives (0 * 60 + 2) * 75 + 0 = 150. The 64-bit
        // arithmetic holds even the largest i32 fields, and the range check afterwards makes the
        // narrowing exact.
        i64 position = (i64(*minutes) * 60 + *seconds) * 75 + *frames;
        if (position > std::numeric_limits<i32>::max())
            continue;
        // INDEX 00 is only remembered; it reaches the track when INDEX 01 follows. Index numbers
        // above 1 are ignored.
        if (*index == 0) {
            pending_index0 = i32(position);
            pending_has_index0 = true;
        } else if (*index == 1) {
            if (sheet.tracks.size() >= kCueMaxEntries) {
                sheet.too_many_entries = true;
            } else {
                CueTrack track;
                track.number = track_number;
                track.audio = track_audio;
                track.mode = track_mode;
                track.file_index = sheet.files.size() - 1;
                track.index1 = i32(position);
                track.index0 = pending_index0;
                track.has_index0 = pending_has_index0;
                sheet.tracks.push_back(track);
            }
            // Closes the track, so a repeated INDEX 01 cannot store it twice.
            track_number = -1;
        }
    }
    return sheet;
}

fs::path resolve_cue_relative_file(const fs::path& base, const std::string& name)
{
    std::string portable = name;
    for (char& c : portable)
        if (c == '\\')
            c = '/';
    fs::path relative(portable);
    // On POSIX a leading slash gives no root name, so an absolute name takes the join branch;
    // there the path operator drops base when its right side is absolute, and the result is the
    // same.
    fs::path candidate = (relative.has_root_name() && relative.has_root_directory()) ? relative : base / relative;

    std::error_code ec;
    if (fs::exists(candidate, ec) && !ec)
        return candidate;

    // From here on only the last component is matched loosely; a directory whose letter case
    // differs is not found. Each failure returns candidate, so the caller still gets a path to
    // report.
    fs::path parent = candidate.parent_path();
    std::string wanted = candidate.filename().string();
    ec.clear();
    if (!fs::is_directory(parent.empty() ? fs::path(".") : parent, ec) || ec)
        return candidate;
    fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, ec);
    if (ec)
        return candidate;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return candidate;
        // If several entries differ only in case, the first one the directory lists wins, and that
        // order is unspecified. An empty parent was searched as the current directory, so the bare
        // file name is returned to keep the result relative like the input.
        if (equal_ci(it->path().filename().string(), wanted))
            return parent.empty() ? it->path().filename() : it->path();
    }
    return candidate;
}

bool path_has_extension_ci(const fs::path& path, const std::string& ext)
{
    std::string actual = path.extension().string();
    // A path without an extension never matches, not even an empty ext.
    if (actual.empty())
        return false;
    return equal_ci(actual, ext);
}

} // namespace DUREzavorV4
