// The chosen medium, the disc set and what is known about them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/launcher_digest.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"

namespace {

// A ten-character serial in the form of a disc's, for a disc nobody could check.
constexpr const char* kPlaceholderSerial = "UNKN-00000";

// The guard for callers that take a disc index: a null model fails it, and so does index 2 of a
// two-disc set.
bool disc_index_ok(const LauncherModel* m, int index)
{
    return m && index >= 0 && index < m->disc_count;
}

// Falls back to an empty string instead of null, so the result can go straight into strcmp or a
// std::string. The index is not checked here; callers pass it through disc_index_ok or loop below
// disc_count.
const char* default_disc_path(const LauncherModel* m, int index)
{
    const TavrixLauncherCDisc* discs = m->info.discs;
    return discs && discs[index].path ? discs[index].path : "";
}

// The user's path for the disc, else its default.
const char* disc_path_of(const LauncherModel* m, int index)
{
    return m->disc_paths[index][0] ? m->disc_paths[index] : default_disc_path(m, index);
}

// Exactly 40 characters are required because that is the length of a SHA-1 in hex. A null or
// shortened entry in the expected list therefore cannot match, whatever the medium's digest is.
bool hex_equal_ci(const char* a, const char* hex)
{
    return a && std::strlen(a) == 40 && lps_streq_ci(a, hex);
}

// Hashes the medium without its dump header and compares it with what the game info expects. The
// matched flags must be false on entry, as launcher_model_set_rom leaves them, because the SHA
// loops stop as soon as a flag is true. An unreadable file leaves them false.
void compute_digests(LauncherModel* m)
{
    const TavrixLauncherCGameInfo& g = m->info;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!lm_read_whole_file(m->media_path, &data, &size))
        return;
    // Copier and iNES headers differ between dumps of the same game, so hashing them would spoil
    // the match. A 524800-byte file leaves 512 over a multiple of 1024, so the first 512 bytes are
    // skipped and 524288 are hashed. The size test also keeps memcmp from reading past a tiny
    // file.
    size_t skip = 0;
    if (size > 16 && std::memcmp(data, "NES\x1A", 4) == 0)
        skip = 16;
    else if (size % 1024 == 512)
        skip = 512;
    const uint8_t* body = data + skip;
    size_t length = size - skip;
    m->crc32_matched = g.has_expected_crc32 && tavrixui_crc32_compute(body, length) == g.expected_crc32;
    uint8_t sha256[32];
    tavrixui_sha256_compute(body, length, sha256);
    // One hit in the list is enough: the entries are alternatives, such as several accepted
    // revisions.
    for (size_t i = 0; i < g.expected_sha256_count && !m->sha256_matched; ++i)
        m->sha256_matched = std::memcmp(g.expected_sha256[i], sha256, 32) == 0;
    // The SHA-1 text is filled only when the game lists SHA-1 values; otherwise media_sha1_hex
    // stays as the caller cleared it.
    if (g.expected_sha1_count > 0) {
        uint8_t sha1[20];
        tavrixui_sha1_compute(body, length, sha1);
        tavrixui_sha1_hex(sha1, m->media_sha1_hex);
        for (size_t i = 0; i < g.expected_sha1_count && !m->sha1_matched; ++i)
            m->sha1_matched = hex_equal_ci(g.expected_sha1[i], m->media_sha1_hex);
    }
    std::free(data);
}

// Keeps the selected disc in step with the chosen medium. A medium that belongs to a known disc
// moves the selection there; one that matches none becomes the path of the disc now selected.
void match_disc_set(LauncherModel* m)
{
    TavrixLauncherCSettings& s = m->settings;
    if (m->disc_count <= 0) {
        m->disc_selected = -1;
        return;
    }
    // Brings the index into range before it is used below to address disc_paths.
    if (m->disc_selected < 0 || m->disc_selected >= m->disc_count)
        m->disc_selected = 0;
    // Discs are tried in order and the first match wins. Equal stems count as well as equal paths,
    // so a medium in another folder still finds its disc. The length tests keep two empty stems
    // from matching each other.
    if (m->media_chosen) {
        char want[128];
        int want_length = lm_path_stem(m->media_path, want);
        int found = -1;
        for (int i = 0; i < m->disc_count && found < 0; ++i) {
            const char* path = disc_path_of(m, i);
            char stem[128];
            if (std::strcmp(path, m->media_path) == 0 ||
                (want_length > 0 && lm_path_stem(path, stem) > 0 && std::strcmp(stem, want) == 0))
                found = i;
        }
        if (found >= 0)
            m->disc_selected = found;
        else
            lm_copy_text(m->disc_paths[m->disc_selected], m->media_path);
    }
    // The settings hold the disc's number, not its index, so a saved choice follows the numbering
    // the game info gives.
    s.selected_disc = launcher_model_disc_number(m, m->disc_selected);
}

// Copies a result field by field into a cleared record. The text fields go by fixed byte counts,
// so nothing depends on the source being terminated, and bytes beyond those counts stay zero.
void copy_verdict(TavrixLauncherCDiscVerify& to, const TavrixLauncherCDiscVerify& from)
{
    to = TavrixLauncherCDiscVerify{};
    std::memcpy(to.serial, from.serial, 15);
    std::memcpy(to.region, from.region, 7);
    std::memcpy(to.fingerprint, from.fingerprint, 64);
    std::memcpy(to.message, from.message, 159);
    to.identified = from.identified != 0;
    to.verdict = from.verdict;
    to.track_count = from.track_count;
    to.netplay_match = from.netplay_match;
}

// Asks the game info's own check first and the profile's second. A check that returns 0 has no
// answer and passes the question on; the first that answers decides. The record is cleared at the
// start so no verdict from an earlier disc survives.
void judge_disc(LauncherModel* m)
{
    m->disc_verdict = TavrixLauncherCDiscVerify{};
    if (m->info.disc_verify && m->media_chosen) {
        // Each check gets a fresh local record, so what a failed one wrote does not reach the
        // model.
        TavrixLauncherCDiscVerify v{};
        if (m->info.disc_verify(m->media_path, &v)) {
            copy_verdict(m->disc_verdict, v);
            return;
        }
    }
    if (m->profile && m->profile->media_verify) {
        TavrixLauncherCDiscVerify v{};
        if (m->profile->media_verify(m, &v)) {
            copy_verdict(m->disc_verdict, v);
            return;
        }
    }
    if (!m->media_chosen)
        return;
    lm_copy_text(m->disc_verdict.serial, kPlaceholderSerial);
    lm_copy_text(m->disc_verdict.region, m->region[0] ? m->region : "NTSC-U");
    m->disc_verdict.identified = 1;
    m->disc_verdict.verdict = 1;
}

} // namespace

// The central step for any change of medium: it clears all that was derived from the old one, then
// measures, hashes, matches the disc set and judges the disc. Returns 1 when the MSU-1 patch fits
// this medium, even if it has already been applied; msu1_offer is the flag that also looks at
// msu1_done.
int launcher_model_set_rom(LauncherModel* m, const char* path)
{
    if (!m)
        return 0;
    lm_copy_text(m->media_path, path);
    m->media_chosen = m->media_path[0] != '\0';
    // Results of the previous medium go first. A leftover patched path would make
    // launcher_model_effective_rom_path return the old game, and a leftover matched flag would end
    // the digest loops early.
    m->media_sha1_hex[0] = '\0';
    m->patched_media_path[0] = '\0';
    m->rom_patch_result[0] = '\0';
    lm_copy_text(m->media_label, m->media_chosen ? lm_file_name_part(m->media_path) : "(none)");
    m->media_size_text[0] = '\0';
    m->crc32_matched = m->sha256_matched = m->sha1_matched = false;

    bool disc = m->profile && m->profile->media_kind == kMediaKindDisc;
    long long size = m->media_chosen ? lm_file_size(m->media_path) : -1;
    if (size > 0) {
        // 1048576 bytes make a MB and 131072 bytes a Mbit, so 524288 bytes read "0.50 MB (4
        // Mbit)". The size is that of the whole file, header included.
        std::snprintf(m->media_size_text, sizeof m->media_size_text, "%.2f MB (%ld Mbit)", double(size) / 1048576.0,
                      long(size / 131072));
        // Cartridge media are read whole into memory and hashed; disc profiles skip this, so their
        // matched flags stay false here.
        if (!disc)
            compute_digests(m);
    }
    if (!m->media_size_text[0])
        lm_copy_text(m->media_size_text, "--");

    // Must come after media_path and media_chosen are set, since the matching reads both.
    match_disc_set(m);
    if (disc)
        judge_disc(m);
    const TavrixLauncherCGameInfo& g = m->info;
    // The offer needs a CRC-32 match, so a modified or unknown dump does not get it.
    const bool msu1 = m->media_chosen && g.msu1_offered && !lm_empty(g.msu1_patch_path) && m->crc32_matched;
    m->msu1_offer = msu1 && !m->msu1_done;
    return msu1;
}

const char* launcher_model_rom_path(const LauncherModel* m)
{
    return m ? m->media_path : "";
}

// The patched copy takes precedence while there is one; launcher_model_set_rom clears it whenever
// the medium changes.
const char* launcher_model_effective_rom_path(const LauncherModel* m)
{
    if (!m)
        return "";
    return m->patched_media_path[0] ? m->patched_media_path : m->media_path;
}

// Every kind of digest the game lists must match, and at least one kind must be listed. With a
// CRC-32 and two SHA-256 values listed, the CRC-32 and either SHA-256 must match. A game that
// lists none is not reported as verified.
int launcher_model_rom_verified(const LauncherModel* m)
{
    if (!m || !m->media_chosen)
        return 0;
    const TavrixLauncherCGameInfo& g = m->info;
    bool any = false, all = true;
    if (g.has_expected_crc32) {
        any = true;
        all = all && m->crc32_matched;
    }
    if (g.expected_sha256_count > 0) {
        any = true;
        all = all && m->sha256_matched;
    }
    if (g.expected_sha1_count > 0) {
        any = true;
        all = all && m->sha1_matched;
    }
    return any && all;
}

int launcher_model_disc_count(const LauncherModel* m)
{
    return m ? m->disc_count : 0;
}

// Clamps on reading without changing the model: with three discs a stored 7 reads as 2 and a
// stored -1 as 0. Only an empty set gives -1.
int launcher_model_disc_selected(const LauncherModel* m)
{
    if (!m || m->disc_count <= 0)
        return -1;
    return m->disc_selected < 0 ? 0 : m->disc_selected >= m->disc_count ? m->disc_count - 1 : m->disc_selected;
}

// A number of zero or less means the game info gives none, so the position counts from one: index
// 1 becomes disc 2. Returns 0 for an invalid index, which no real disc has.
int launcher_model_disc_number(const LauncherModel* m, int index)
{
    if (!disc_index_ok(m, index))
        return 0;
    int number = m->info.discs[index].number;
    return number > 0 ? number : index + 1;
}

// The model is not const because a made-up label is written into its buffer. Each disc has its
// own, so labels of different discs can be held at the same time.
const char* launcher_model_disc_label(LauncherModel* m, int index)
{
    if (!disc_index_ok(m, index))
        return "";
    const char* label = m->info.discs[index].label;
    if (!lm_empty(label))
        return label;
    std::snprintf(m->disc_label_buf[index], sizeof m->disc_label_buf[index], "Disc %d",
                  launcher_model_disc_number(m, index));
    return m->disc_label_buf[index];
}

const char* launcher_model_disc_path(const LauncherModel* m, int index)
{
    return disc_index_ok(m, index) ? disc_path_of(m, index) : "";
}

const char* launcher_model_disc_suggested_name(const LauncherModel* m, int index)
{
    return disc_index_ok(m, index) ? lm_file_name_part(default_disc_path(m, index)) : "";
}

int launcher_model_disc_ready(const LauncherModel* m, int index)
{
    return disc_index_ok(m, index) && lm_file_opens(disc_path_of(m, index));
}

int launcher_model_discs_ready_count(const LauncherModel* m)
{
    int ready = 0;
    for (int i = 0; m && i < m->disc_count; ++i)
        ready += launcher_model_disc_ready(m, i);
    return ready;
}

// Selects first, then loads that disc's path as the medium. A disc without a path clears the
// medium but stays selected, because match_disc_set searches only when a medium is chosen.
void launcher_model_select_disc(LauncherModel* m, int index)
{
    if (!disc_index_ok(m, index) || index == m->disc_selected)
        return;
    m->disc_selected = index;
    std::string path = disc_path_of(m, index);
    launcher_model_set_rom(m, path.c_str());
}

// An empty path drops the user's choice and brings the default back through disc_path_of. Changing
// the selected disc also reloads the medium, so that digests and verdict belong to the new file.
void launcher_model_set_disc_path(LauncherModel* m, int index, const char* path)
{
    if (!disc_index_ok(m, index))
        return;
    lm_copy_text(m->disc_paths[index], path);
    if (index == m->disc_selected) {
        std::string chosen = disc_path_of(m, index);
        launcher_model_set_rom(m, chosen.c_str());
    }
}

// Finds missing discs by renaming one that opens: "Game (Disc 1).cue" leads to "Game (Disc 2).cue"
// for disc 2. Only files that open are taken, and discs that are already ready keep their paths.
// Returns how many were filled.
int launcher_model_autofill_sibling_discs(LauncherModel* m)
{
    if (!m || m->disc_count < 2)
        return 0;
    int template_index = -1;
    for (int i = 0; i < m->disc_count && template_index < 0; ++i)
        if (lm_file_opens(disc_path_of(m, i)))
            template_index = i;
    if (template_index < 0)
        return 0;
    const std::string source = disc_path_of(m, template_index);
    const int source_number = launcher_model_disc_number(m, template_index);
    struct Word {
        const char* word;
        const char* separator;
    };
    static const Word kWords[] = {{"disc", " "}, {"disc", ""}, {"cd", " "}, {"cd", ""}};
    int filled = 0;
    for (int j = 0; j < m->disc_count; ++j) {
        if (j == template_index || launcher_model_disc_ready(m, j))
            continue;
        const int number = launcher_model_disc_number(m, j);
        // Putting in the same number would only give back the source's own name, and two discs
        // would share one file.
        if (number == source_number)
            continue;
        for (const Word& w : kWords) {
            if (launcher_model_disc_ready(m, j))
                break;
            const std::string head = std::string(w.word) + w.separator;
            const std::string digits = std::to_string(source_number);
            const size_t needle = head.size() + digits.size();
            std::string candidate;
            int replaced = 0;
            for (size_t i = 0; i < source.size();) {
                // Word and case-insensitive match, then the exact separator and number. The last
                // test rejects a number that goes on, so "Disc 1" does not match inside "Disc 12".
                // The length test comes first, which keeps the later positions inside the string.
                bool hit = source.size() - i >= needle &&
                           lps_streq_ci(source.substr(i, std::strlen(w.word)).c_str(), w.word) &&
                           source.compare(i + std::strlen(w.word), std::strlen(w.separator), w.separator) == 0 &&
                           source.compare(i + head.size(), digits.size(), digits) == 0 &&
                           (i + needle >= source.size() || source[i + needle] < '0' || source[i + needle] > '9');
                if (hit) {
                    // The word is copied from the source, not from the table, so "DISC 1" becomes
                    // "DISC 2" with its capitals kept. Every hit in the path is replaced, so a
                    // folder named after the disc changes along with the file.
                    candidate.append(source, i, head.size());
                    candidate += std::to_string(number);
                    i += needle;
                    ++replaced;
                } else {
                    candidate += source[i++];
                }
            }
            if (!replaced || candidate.size() > 511 || !lm_file_opens(candidate.c_str()))
                continue;
            lm_copy_text(m->disc_paths[j], candidate.c_str());
            // If the gap was the selected disc, the medium has to be loaded now, as a path alone
            // does not update it.
            if (j == m->disc_selected)
                launcher_model_set_rom(m, candidate.c_str());
            ++filled;
            break;
        }
    }
    return filled;
}
