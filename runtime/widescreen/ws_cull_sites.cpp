// Widened screen-edge culls. The game decides with its own code whether an object is on
// screen (SLTI against 320, sign tests, clip bounds, depth and plane-normal checks); at the
// sites configured per game, and at screen culls recognised by their instruction pattern,
// the interpreter replaces the one instruction's result by the same test with the bound
// moved outwards by the cull margin M, or by a configured result. Every widened operation
// reads M afresh, so with M = 0 it gives exactly the game's own result.
#include <algorithm>

#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/widescreen/ws_site_table.h"

namespace {

constexpr int kListCapacity = 64;
constexpr int kBackdropCapacity = 16;
constexpr int kImmCapacity = 8;

using PcList = WsSiteTable<WsPcSite, kListCapacity>;

// The result applies only while the instruction at pc still equals word, so other code loaded at
// the same address is left alone. The setter stores result as 0 or 1.
struct KeepSite {
    u32 pc;
    u32 word;
    u8 result;
};

// These sites match on address alone, whereas the keep and signed-bound lists below also compare
// the instruction word.
PcList s_bias_sites, s_slti_sites, s_range_sites, s_slti_lower_sites, s_negsub_sites, s_vxrange_sites,
    s_depth_sites, s_plane_nx_sites, s_xclip_load_sites;
WsSiteTable<KeepSite, kListCapacity> s_keep_sites;
WsSiteTable<WsWordSite, kListCapacity> s_signed_x_bound_sites;
WsSiteTable<WsPcSite, kBackdropCapacity> s_backdrop_sites;

// The screen-size immediates automatic detection looks for.
struct ImmList {
    i32 values[kImmCapacity];
    int count;
    bool has(i32 v) const { return std::find(values, values + count, v) != values + count; }
};
ImmList ws_cull_w_imms = {{320, 321}, 2};
ImmList ws_cull_h_imms = {{224, 241}, 2};

void set_pc_list(PcList& list, const u32* pcs, int count)
{
    // A null array counts as zero entries, so it empties the list instead of being read.
    list.assign(pcs ? count : 0, [pcs](int i) { return WsPcSite{pcs[i]}; });
}

void set_imms(ImmList& list, const i32* values, int count)
{
    // Unlike the site lists, a null or empty list leaves the current immediates in place, so
    // detection keeps something to look for.
    if (!values || count <= 0)
        return;
    list.count = std::min(count, kImmCapacity);
    std::copy(values, values + list.count, list.values);
}

// MIPS I fields.
constexpr u32 op_of(u32 w) { return w >> 26; }
constexpr u32 rs_of(u32 w) { return (w >> 21) & 31; }
constexpr u32 rd_of(u32 w) { return (w >> 11) & 31; }
constexpr u32 funct_of(u32 w) { return w & 0x3F; }
constexpr u32 kOpSlti = 10, kOpSltiu = 11;
constexpr u32 kFunctAddu = 0x21, kFunctSubu = 0x23;
// The mask keeps the opcode and the rt field, which together select BLTZ (opcode 1, rt 0), and
// ignores the tested register and the branch offset.
constexpr u32 kBltzMask = 0xFC1F0000, kBltzPattern = 0x04000000;

bool is_slti_or_sltiu(u32 w)
{
    return op_of(w) == kOpSlti || op_of(w) == kOpSltiu;
}

// An SLTI or SLTIU whose immediate, taken unsigned, is a screen width.
bool width_compare(u32 w)
{
    return is_slti_or_sltiu(w) && ws_cull_w_imms.has(i32(w & 0xFFFF));
}

bool special(u32 w, u32 funct)
{
    return op_of(w) == 0 && funct_of(w) == funct;
}

i32 sext16(u32 v)
{
    return i16(v & 0xFFFF);
}

// v * num / den (den > 0) rounded to nearest, halves away from zero.
i32 scale_rounded(i64 v, i64 num, i64 den)
{
    // The product is formed in 64 bits. Division truncates toward zero and the remainder takes the
    // sign of p, so the correction steps away from zero: -5 * 1 / 2 gives q = -2, r = -1, and then
    // -3.
    const i64 p = v * num;
    i64 q = p / den;
    const i64 r = p % den;
    if (2 * (r < 0 ? -r : r) >= den)
        q += p < 0 ? -1 : 1;
    return i32(q);
}

} // namespace

// ---- Setters ----

void gpu_ws_set_explicit_cull_sites(const u32* bias, int bias_count, const u32* slti, int slti_count,
                                    const u32* range, int range_count)
{
    // One call replaces all three lists, so a null array for one of them clears that list.
    set_pc_list(s_bias_sites, bias, bias_count);
    set_pc_list(s_slti_sites, slti, slti_count);
    set_pc_list(s_range_sites, range, range_count);
}

void gpu_ws_set_slti_lower_cull_sites(const u32* pcs, int count) { set_pc_list(s_slti_lower_sites, pcs, count); }
void gpu_ws_set_negsub_cull_sites(const u32* pcs, int count) { set_pc_list(s_negsub_sites, pcs, count); }
void gpu_ws_set_vxrange_cull_sites(const u32* pcs, int count) { set_pc_list(s_vxrange_sites, pcs, count); }
void gpu_ws_set_depth_cull_sites(const u32* pcs, int count) { set_pc_list(s_depth_sites, pcs, count); }
void gpu_ws_set_plane_nx_sites(const u32* pcs, int count) { set_pc_list(s_plane_nx_sites, pcs, count); }
void gpu_ws_set_xclip_load_sites(const u32* pcs, int count) { set_pc_list(s_xclip_load_sites, pcs, count); }

void gpu_ws_set_cull_keep_sites(const u32* pcs, const u32* words, const u32* results, int count)
{
    // The arrays are read in parallel by index; if one is missing, the list is emptied.
    const bool given = pcs && words && results;
    s_keep_sites.assign(given ? count : 0,
                        [&](int i) { return KeepSite{pcs[i], words[i], u8(results[i] != 0 ? 1 : 0)}; });
}

void gpu_ws_set_signed_x_bound_sites(const u32* pcs, const u32* words, int count)
{
    s_signed_x_bound_sites.assign(pcs && words ? count : 0, [&](int i) { return WsWordSite{pcs[i], words[i]}; });
}

void psx_ws_set_backdrop_sites(const u32* pcs, int count)
{
    s_backdrop_sites.assign(pcs ? count : 0, [pcs](int i) { return WsPcSite{pcs[i]}; });
}

void gpu_ws_set_cull_imms(const i32* widths, int width_count, const i32* heights, int height_count)
{
    set_imms(ws_cull_w_imms, widths, width_count);
    set_imms(ws_cull_h_imms, heights, height_count);
}

// ---- Predicates ----

int psx_ws_is_cull_bias_site(u32 pc) { return s_bias_sites.contains(pc); }
int psx_ws_is_cull_slti_site(u32 pc) { return s_slti_sites.contains(pc); }
int psx_ws_is_cull_range_site(u32 pc) { return s_range_sites.contains(pc); }
int psx_ws_is_cull_slti_lower_site(u32 pc) { return s_slti_lower_sites.contains(pc); }
int psx_ws_is_cull_negsub_site(u32 pc) { return s_negsub_sites.contains(pc); }
int psx_ws_is_cull_vxrange_site(u32 pc) { return s_vxrange_sites.contains(pc); }
int psx_ws_is_cull_depth_site(u32 pc) { return s_depth_sites.contains(pc); }
int psx_ws_is_cull_plane_nx_site(u32 pc) { return s_plane_nx_sites.contains(pc); }
int psx_ws_is_cull_xclip_load_site(u32 pc) { return s_xclip_load_sites.contains(pc); }
int psx_ws_is_backdrop_site(u32 pc) { return s_backdrop_sites.contains(pc); }

int psx_ws_is_signed_x_bound_site(u32 pc, u32 word)
{
    return s_signed_x_bound_sites.find(pc, [word](const WsWordSite& s) { return s.word == word; }) != nullptr;
}

int psx_ws_is_cull_w_imm(u32 imm)
{
    return ws_cull_w_imms.has(i32(imm));
}

// The return value says only whether a site matched; the comparison result goes to out. A matching
// site returns 1 even without a margin, and out then receives vanilla.
int psx_ws_cull_keep_site(u32 pc, u32 word, u32 vanilla, int* out)
{
    const KeepSite* site = s_keep_sites.find(pc, [word](const KeepSite& s) { return s.word == word; });
    if (!site)
        return 0;
    if (out)
        *out = psx_ws_x_margin() > 0 ? site->result : int(vanilla);
    return 1;
}

// ---- Widened operations ----

int psx_ws_cull_slti(u32 value, u32 imm)
{
    // Both sides are signed and added in 64 bits, so a bound near the i32 limit cannot wrap. The
    // immediate must arrive already sign-extended. With imm 320 and M = 53, 372 still passes and
    // 373 does not.
    return i64(i32(value)) < i64(i32(imm)) + psx_ws_x_margin() ? 1 : 0;
}

// Here the bound moves down, for tests against the lower edge. Only the low 16 bits of word count,
// read as signed: 0xFFF0 is -16, and M = 53 makes the bound -69.
int psx_ws_cull_slti_lower(u32 value, u32 word)
{
    return i64(i32(value)) < i64(sext16(word)) - psx_ws_x_margin() ? 1 : 0;
}

// The sign test becomes value < -M: with M = 53, -53 is no longer taken as negative, but -54 is.
int psx_ws_cull_bltz(u32 value)
{
    return i64(i32(value)) < -i64(psx_ws_x_margin()) ? 1 : 0;
}

int psx_ws_cull_sltiu(u32 value, u32 imm)
{
    const u32 m = u32(psx_ws_x_margin());
    // One unsigned compare tests both edges. Adding m moves the lower edge to zero, and the bound
    // grows by 2m to cover both sides. With imm 320 and m = 53, -53 becomes 0 and 372 becomes 425,
    // both below 426; -54 wraps to a huge value and fails.
    return u32(sext16(value)) + m < imm + 2 * m ? 1 : 0;
}

int psx_ws_cull_vxrange(u32 value, u32 imm)
{
    const u32 m = u32(psx_ws_x_margin());
    // The sum wraps at 16 bits, so a halfword x gives the same answer whether it was loaded signed
    // or unsigned. With m = 53, 0xFFCB (-53) becomes 0 and passes, while 0xFFCA becomes 0xFFFF and
    // fails against 426.
    return ((value + m) & 0xFFFF) < u32(sext16(imm)) + 2 * m ? 1 : 0;
}

// The size of the margin does not matter here: when it is positive, the bound becomes the largest
// i32, which no signed x can exceed.
int psx_ws_xclip_bound(int bound)
{
    return psx_ws_x_margin() > 0 ? 0x7FFFFFFF : bound;
}

// Makes the same choice as psx_ws_cull_keep_site, for a caller that already knows the configured
// result.
int psx_ws_cull_keep_result(int vanilla, int configured)
{
    return psx_ws_x_margin() > 0 ? (configured != 0 ? 1 : 0) : vanilla;
}

int psx_ws_player_x_bound(int value)
{
    const int m = psx_ws_x_margin();
    if (m <= 0)
        return value;
    // The bound is scaled about zero, not shifted, so negative and positive bounds move outward
    // alike. With M = 53, 160 becomes 160 * 426 / 320 = 213 and -160 becomes -213.
    return int(i64(value) * (320 + 2 * i64(m)) / 320);
}

int psx_ws_depth_bound(i32 z)
{
    // The factor is the display aspect divided by 4:3. The margin only switches it on; its size is
    // not used. At 16:9 the factor is 48/36, so 1000 becomes 1333.
    const i64 num = 3 * i64(g_ws.cfg_num), den = 4 * i64(g_ws.cfg_den);
    if (psx_ws_x_margin() <= 0 || den <= 0)
        return z;
    return scale_rounded(z, num, den);
}

int psx_ws_plane_nx(int nx)
{
    // This is the reciprocal of the factor in psx_ws_depth_bound: a smaller x component turns a
    // side plane outward. At 16:9, 4096 * 36 / 48 gives 3072.
    const i64 num = 4 * i64(g_ws.cfg_den), den = 3 * i64(g_ws.cfg_num);
    if (psx_ws_x_margin() <= 0 || den <= 0)
        return nx;
    return scale_rounded(nx, num, den);
}

// ---- Automatic detection ----

int psx_ws_func_has_screen_cull(const u32* words, int count)
{
    bool width = false, height = false;
    for (int i = 0; i < count; ++i) {
        const u32 w = words[i];
        if (!is_slti_or_sltiu(w))
            continue;
        const i32 imm = i32(w & 0xFFFF);
        // Both kinds of compare must occur somewhere in the function, in either order. An
        // immediate present in both lists counts as a width only.
        if (ws_cull_w_imms.has(imm))
            width = true;
        else if (ws_cull_h_imms.has(imm))
            height = true;
    }
    return width && height ? 1 : 0;
}

// A BLTZ that tests a screen x: its delay slot compares against a screen width, or it
// tests an ADDU difference whose SUBU twin follows and feeds such a compare.
int psx_ws_cull_bltz_at(const u32* words, int count, int index)
{
    if (index < 0 || index >= count || (words[index] & kBltzMask) != kBltzPattern)
        return 0;
    // The delay slot executes whether or not the branch is taken, so a width compare there belongs
    // to the same test.
    if (index + 1 < count && width_compare(words[index + 1]))
        return 1;
    if (index == 0)
        return 0;
    const u32 add = words[index - 1];
    // The ADDU must directly precede the branch and write the register that the branch tests.
    if (!special(add, kFunctAddu) || rd_of(add) != rs_of(words[index]))
        return 0;
    // These ten bits are rs and rt together, so the SUBU must name the same registers in the same
    // order.
    const u32 operands = (add >> 16) & 0x3FF;
    // For a branch at index 11, the SUBU may stand at 12 to 15 and the width compare up to two
    // words after it, at 17 at the latest. A SUBU without such a compare does not end the search.
    for (int p = index + 1; p <= index + 4 && p < count; ++p) {
        if (!special(words[p], kFunctSubu) || ((words[p] >> 16) & 0x3FF) != operands)
            continue;
        for (int q = p + 1; q <= p + 2 && q < count; ++q)
            if (width_compare(words[q]))
                return 1;
    }
    return 0;
}
