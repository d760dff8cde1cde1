// game.toml: [widescreen] and its sub-tables, the guest code sites the widescreen engine
// patches and the switches it runs with.
#include <set>

#include <fmt/format.h>

#include "runtime/config/config_toml.h"

namespace DUREzavorV4::config_detail {

namespace {

// Reads [widescreen] and its sub-tables into the shared GameConfig and refuses sites whose
// expected instruction word is of the wrong kind. read_widescreen is the entry point: it runs the
// top-level keys first, then cull (which leads on to the aspect cone), bg2d, backdrop and dome,
// each only when its table is present. Site entries are checked in full before they are appended,
// but the record as a whole is filled step by step, so a throw leaves earlier values in place.
// Where duplicate sites are refused, addresses are compared through the mask below, which makes
// the KUSEG, KSEG0 and KSEG1 names of a word equal.
constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;

// MIPS I instruction fields.
constexpr uint32_t opcode_of(uint32_t word) { return word >> 26; }
// The source register. In 0x24020140 (ADDIU with register 2 as target, zero as source and
// immediate 320) the opcode is 9, this field is 0 and the immediate is 0x140.
constexpr uint32_t rs_of(uint32_t word) { return (word >> 21) & 0x1F; }
// Means something only when the opcode is 0; in an immediate instruction these bits are the low
// end of the immediate.
constexpr uint32_t funct_of(uint32_t word) { return word & 0x3F; }
// The immediate is not sign-extended: an encoded -1 comes out as 65535, so the upper bounds used
// below also turn negative immediates away.
constexpr uint32_t imm_of(uint32_t word) { return word & 0xFFFF; }

// Opcode 0 covers the register-to-register instructions; which one it is depends on the function
// field, as with SLT and SLTU below.
constexpr uint32_t kOpSpecial = 0;
constexpr uint32_t kOpAddi = 8;
constexpr uint32_t kOpAddiu = 9;
constexpr uint32_t kOpSlti = 10;
constexpr uint32_t kOpSltiu = 11;
constexpr uint32_t kOpLui = 15;
constexpr uint32_t kFunctSlt = 42;
constexpr uint32_t kFunctSltu = 43;
// SLT with the shift field clear: everything but the three register fields.
constexpr uint32_t kSltPatternMask = 0xFC0007FF;
// 0x0083102A (SLT on registers 4 and 3 into 2) masks to 0x2A and matches. SLTU ends in 0x2B and
// does not.
constexpr uint32_t kSltPattern = 0x0000002A;

// Builds the exception only; the caller still has to write throw.
std::runtime_error error(std::string text)
{
    return std::runtime_error(std::move(text));
}

// The key readers of the widescreen sub-tables; each is bound to one table and to the
// configuration path text that begins its messages.
class KeyReader {
public:
    KeyReader(const toml::value& table, const std::string& path_text) : table_(table), path_(path_text) {}

    // The fallback is returned unchecked, so the caller must pass a valid register number.
    // read_aspect_cone does: its own registers have passed the same 0 to 31 test by then.
    uint32_t read_site_register(const std::string& key, uint32_t fallback) const
    {
        if (!table_.contains(key))
            return fallback;
        const int64_t value = read_int(table_, key);
        if (!in_range(value, 0, 31))
            throw error(fmt::format("{}: [[widescreen.cull.aspect_cone.sites]] {} must be in [0, 31]", path_, key));
        return uint32_t(value);
    }

    // The value is read at 64 bits, so 4294967296 is refused instead of wrapping to 0. An absent
    // key returns the fallback as it is.
    uint32_t read_bg2d_positive(const std::string& key, uint32_t fallback) const
    {
        if (!table_.contains(key))
            return fallback;
        const int64_t value = read_int(table_, key);
        if (!in_range(value, 1, kUint32Max))
            throw error(fmt::format("widescreen.bg2d.{} must be a positive 32-bit integer", key));
        return uint32_t(value);
    }

    // Absence gives 0, not the value the field already has. Callers that want to keep a default
    // must test for the key first.
    uint32_t read_bg2d_hex(const std::string& key) const
    {
        if (!table_.contains(key))
            return 0;
        return parse_hex(toml::find<std::string>(table_, key), "widescreen.bg2d." + key);
    }

    void append_cull_hex_list(const std::string& key, std::vector<uint32_t>& list) const
    {
        append_hex_list(table_, key, "widescreen.cull." + key, list);
    }

    // The key is required, and the count is checked before any element is written, so a list of
    // the wrong length leaves the triple untouched.
    void read_aspect_cone_triple(const std::string& key, std::array<uint32_t, 3>& triple) const
    {
        const auto texts = toml::find<std::vector<std::string>>(table_, key);
        if (texts.size() != 3)
            throw error(fmt::format("{}: [widescreen.cull.aspect_cone] {} must contain exactly three values", path_,
                                    key));
        for (size_t i = 0; i < 3; ++i)
            triple[i] = parse_hex(texts[i], "widescreen.cull.aspect_cone." + key);
    }

private:
    // Both members are references: a reader must not outlive the table or the path string it was
    // made with. The readers here are locals of the functions that receive both.
    const toml::value& table_;
    const std::string& path_;
};

uint32_t read_hex(const toml::value& table, const std::string& key, const std::string& field)
{
    return parse_hex(toml::find<std::string>(table, key), field);
}

// Leaves out untouched and returns false when the key is absent; a key that is present must still
// hold a string that parse_hex accepts.
bool read_hex_opt(const toml::value& table, const std::string& key, const std::string& field, uint32_t& out)
{
    if (!table.contains(key))
        return false;
    out = read_hex(table, key, field);
    return true;
}

// An integer key whose value of another TOML type counts as absent.
bool read_int_lenient(const toml::value& table, const std::string& key, int64_t& out)
{
    if (!table.contains(key))
        return false;
    const toml::value& value = toml::find(table, key);
    // A string such as "12" or a float such as 12.0 is passed over without an error, and out keeps
    // the value the caller put there. Callers therefore set their default first.
    if (!value.is_integer())
        return false;
    out = value.as_integer();
    return true;
}

// Returns a reference into the parsed document, without a copy, so it is good only while that
// document lives. A missing key or a value that is not an array throws; callers test for the key
// beforehand.
const toml::array& entries(const toml::value& table, const std::string& key)
{
    return toml::find(table, key).as_array();
}

void read_top_level(const toml::value& ws, const std::string& path, GameConfig& c)
{
    append_hex_list(ws, "sprite_tag_funcs", "widescreen.sprite_tag_funcs", c.sprite_tag_funcs);
    read_hex_opt(ws, "sprite_anchor_addr", "widescreen.sprite_anchor_addr", c.sprite_anchor_addr);
    // Zero stands for "no anchor address", so writing the address out as zero is refused just like
    // leaving it out. The test needs both keys to have been read.
    if (!c.sprite_tag_funcs.empty() && c.sprite_anchor_addr == 0)
        throw error(fmt::format("{}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr", path));
    read_opt(ws, "hud_sprt_squash", c.hud_sprt_squash);
    read_opt(ws, "auto_ui_squash", c.auto_ui_squash);
    read_opt(ws, "full_2d", c.full_2d);
    read_opt(ws, "gte_game_mode", c.gte_game_mode);
    read_opt(ws, "precise_nclip", c.precise_nclip);

    // The inequality is true when exactly one of the two keys is present. After it, testing either
    // key is enough to know about both.
    if (has(ws, "gameplay_state_addr") != has(ws, "gameplay_state_values"))
        throw error(fmt::format(
            "{}: [widescreen] gameplay_state_addr and gameplay_state_values must be set together", path));
    if (has(ws, "gameplay_state_addr")) {
        c.gameplay_state_addr = read_hex(ws, "gameplay_state_addr", "widescreen.gameplay_state_addr");
        append_hex_list(ws, "gameplay_state_values", "widescreen.gameplay_state_values", c.gameplay_state_values);
        // An empty list gets past the pair test above, because the key exists, so it needs its own
        // check.
        if (c.gameplay_state_values.empty())
            throw error(fmt::format("{}: [widescreen] gameplay_state_values must not be empty", path));
    }

    read_opt(ws, "native_wide", c.native_wide);
    read_opt(ws, "nw_hud_corners", c.nw_hud_corners);
    if (has(ws, "nw_left_hud_packet_lo") != has(ws, "nw_left_hud_packet_hi"))
        throw error(fmt::format(
            "{}: [widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together", path));
    if (has(ws, "nw_left_hud_packet_lo")) {
        c.nw_left_hud_packet_lo = read_hex(ws, "nw_left_hud_packet_lo", "widescreen.nw_left_hud_packet_lo");
        c.nw_left_hud_packet_hi = read_hex(ws, "nw_left_hud_packet_hi", "widescreen.nw_left_hud_packet_hi");
        // The low end must be strictly below the high end; equal bounds are refused as an empty
        // range.
        if (c.nw_left_hud_packet_lo >= c.nw_left_hud_packet_hi)
            throw error(fmt::format("{}: [widescreen] nw_left_hud_packet range is empty or reversed", path));
    }
    read_opt(ws, "nw_backdrop", c.nw_backdrop);
    read_opt(ws, "clear_reveal", c.clear_reveal);
    read_opt(ws, "nw_flat_backdrop", c.nw_flat_backdrop);
    read_opt(ws, "nw_phase_backdrop", c.nw_phase_backdrop);
    read_opt(ws, "nw_textured_edges", c.nw_textured_edges);
    if (has(ws, "nw_textured_edge_scale")) {
        const int64_t scale = read_int(ws, "nw_textured_edge_scale");
        // Zero is a permitted value outside the normal range, so 0 and 100 pass while 50 does not.
        // The test also guarantees that the cast below fits.
        if (scale != 0 && !in_range(scale, 100, 400))
            throw error(fmt::format("{}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]", path));
        c.nw_textured_edge_scale = int32_t(scale);
    }
    read_opt(ws, "nw_full_mirror", c.nw_full_mirror);

    if (has(ws, "signed_x_bound")) {
        std::set<uint32_t> seen;
        for (const toml::value& entry : entries(ws, "signed_x_bound")) {
            WidescreenSignedBoundSite site;
            site.address = read_hex(entry, "address", "widescreen.signed_x_bound.address");
            site.expected = read_hex(entry, "expected", "widescreen.signed_x_bound.expected");
            // The top six bits must be 15: 0x3C020001 passes, being LUI with immediate 1.
            if (opcode_of(site.expected) != kOpLui)
                throw error(fmt::format("{}: [[widescreen.signed_x_bound]] expected must be LUI", path));
            // The set holds masked addresses, while the site and the message keep the address as
            // it was written.
            if (!seen.insert(site.address & kPhysicalMask).second)
                throw error(fmt::format("{}: duplicate [[widescreen.signed_x_bound]] address 0x{:08X}", path,
                                        site.address));
            c.signed_x_bound_sites.push_back(site);
        }
    }
    read_opt(ws, "offer", c.widescreen_offer);
    read_opt(ws, "offer_ultrawide", c.offer_ultrawide);
    read_opt(ws, "adaptive_view", c.adaptive_view);
}

// Reads the cone's shared settings first and its sites last, because a site without registers of
// its own takes the cone's. Most keys are required and throw when missing; only the hysteresis and
// the queue reserve are lenient.
void read_aspect_cone(const toml::value& cone, const std::string& path, GameConfig& c)
{
    const KeyReader reader(cone, path);
    const std::string prefix = fmt::format("{}: [widescreen.cull.aspect_cone] ", path);

    c.aspect_cone_forward_addr = read_hex(cone, "forward_addr", "widescreen.cull.aspect_cone.forward_addr");
    const int64_t type_offset = read_int(cone, "object_type_offset");
    // The order is object, x, z, y, and the assignments further down pick the values out by index,
    // so both places must change together.
    const int64_t regs[4] = {read_int(cone, "object_reg"), read_int(cone, "x_reg"), read_int(cone, "z_reg"),
                             read_int(cone, "y_reg")};
    // These zeros are the defaults: they stay when the key is absent or is not an integer.
    int64_t hysteresis = 0;
    int64_t reserve = 0;
    read_int_lenient(cone, "hysteresis_pixels", hysteresis);
    read_int_lenient(cone, "queue_reserve", reserve);

    // From here on the 64-bit values are checked before any of them is cast and stored, so an
    // oversized number cannot wrap into the permitted range.
    if (!in_range(type_offset, 0, 65535))
        throw error(prefix + "object_type_offset must be in [0, 65535]");
    for (int64_t reg : regs)
        if (!in_range(reg, 0, 31))
            throw error(prefix + "register indices must be in [0, 31]");
    if (!in_range(hysteresis, 0, 256) || !in_range(reserve, 0, 256))
        throw error(prefix + "hysteresis_pixels and queue_reserve must be in [0, 256]");
    // The low bit is set for odd addresses, which a halfword access cannot use; an address ending
    // in 2 is fine here, unlike for instruction sites.
    if (c.aspect_cone_forward_addr & 1)
        throw error(prefix + "forward_addr must be halfword-aligned");
    c.aspect_cone_object_type_offset = int32_t(type_offset);
    c.aspect_cone_object_reg = int32_t(regs[0]);
    c.aspect_cone_x_reg = int32_t(regs[1]);
    c.aspect_cone_z_reg = int32_t(regs[2]);
    c.aspect_cone_y_reg = int32_t(regs[3]);
    c.aspect_cone_hysteresis_pixels = int32_t(hysteresis);
    c.aspect_cone_queue_reserve = int32_t(reserve);

    reader.read_aspect_cone_triple("queue_count_addrs", c.aspect_cone_queue_count_addrs);
    // Read at 64 bits into a local list, because the upper limit is applied only in the per-queue
    // loop below, where the values are stored.
    const auto capacities = toml::find<std::vector<int64_t>>(cone, "queue_capacities");
    if (capacities.size() != 3)
        throw error(prefix + "queue_capacities must contain exactly three values");
    for (int64_t capacity : capacities)
        if (capacity < 0)
            throw error(prefix + "queue_capacities values must be non-negative");
    reader.read_aspect_cone_triple("queue_type_masks", c.aspect_cone_queue_type_masks);

    const auto& masks = c.aspect_cone_queue_type_masks;
    // Index q means the same queue in the count addresses, the capacities and the type masks, so
    // the three lists must be written in the same order.
    for (int q = 0; q < 3; ++q) {
        if (c.aspect_cone_queue_count_addrs[q] & 1)
            throw error(prefix + "queue_count_addrs values must be halfword-aligned");
        if (!in_range(capacities[q], 1, 32767))
            throw error(prefix + "queue_capacities values must be in [1, 32767]");
        // Strictly smaller, so at least one slot of each queue is left over: a reserve of 16 needs
        // a capacity of 17 or more.
        if (reserve >= capacities[q])
            throw error(prefix + "queue_reserve must be smaller than every queue capacity");
        c.aspect_cone_queue_capacities[q] = int32_t(capacities[q]);
        // Each mask is compared with those before it. Masks 1, 2 and 4 pass; 1, 2 and 3 fail at
        // the third, since 3 shares bits with 1 | 2. A mask of 0 overlaps nothing and is accepted.
        if ((q == 1 && (masks[0] & masks[1])) || (q == 2 && (masks[2] & (masks[0] | masks[1]))))
            throw error(prefix + "queue_type_masks must not overlap");
    }

    // A missing list and an empty one are treated alike; the contains test must come first because
    // entries throws on a missing key.
    if (!cone.contains("sites") || entries(cone, "sites").empty())
        throw error(prefix + "requires at least one [[...sites]] entry");
    std::set<uint32_t> seen;
    for (const toml::value& entry : entries(cone, "sites")) {
        // Bound to the single site entry, while the reader made at the top of the function is
        // bound to the cone table.
        const KeyReader site_reader(entry, path);
        WidescreenAspectConeSite site;
        site.address = read_hex(entry, "address", "widescreen.cull.aspect_cone.sites.address");
        site.expected = read_hex(entry, "expected", "widescreen.cull.aspect_cone.sites.expected");
        const bool slti = opcode_of(site.expected) == kOpSlti;
        // The mask ignores the three register fields, so SLT matches with any registers. The
        // unsigned forms fail both tests, although cull.keep accepts them.
        const bool slt = (site.expected & kSltPatternMask) == kSltPattern;
        if (!slti && !slt)
            throw error(fmt::format("{}: [[widescreen.cull.aspect_cone.sites]] expected must be signed SLTI or SLT",
                                    path));
        // An SLTI's own immediate is the cosine it compares against; an SLT compares two
        // registers, so its threshold has to be written out.
        int64_t threshold = slti ? int64_t(imm_of(site.expected)) : 0;
        // A written threshold overrides the immediate: 0x28420200 is an SLTI with immediate 512,
        // which stays the threshold unless the key says otherwise. An SLT without the key keeps 0
        // and is stopped by the range check that follows.
        read_int_lenient(entry, "cosine_threshold", threshold);
        if (!in_range(threshold, 1, 1023))
            throw error(fmt::format("{}: [[widescreen.cull.aspect_cone.sites]] cosine_threshold must be in [1, 1023] "
                                    "(and is required for SLT)",
                                    path));
        site.cosine_threshold = int32_t(threshold);
        // Each register can be overridden per site; a register the entry leaves out comes from the
        // cone settings stored above.
        site.object_reg = int32_t(site_reader.read_site_register("object_reg", uint32_t(c.aspect_cone_object_reg)));
        site.x_reg = int32_t(site_reader.read_site_register("x_reg", uint32_t(c.aspect_cone_x_reg)));
        site.z_reg = int32_t(site_reader.read_site_register("z_reg", uint32_t(c.aspect_cone_z_reg)));
        site.y_reg = int32_t(site_reader.read_site_register("y_reg", uint32_t(c.aspect_cone_y_reg)));
        // Anything but a boolean is ignored and the site keeps its default.
        if (entry.contains("queue_guard") && toml::find(entry, "queue_guard").is_boolean())
            site.queue_guard = toml::find(entry, "queue_guard").as_boolean();
        if (site.address % 4 != 0)
            throw error(fmt::format("{}: aspect-cone address 0x{:08X} is not instruction-aligned", path, site.address));
        if (!seen.insert(site.address & kPhysicalMask).second)
            throw error(fmt::format("{}: duplicate aspect-cone address 0x{:08X}", path, site.address));
        c.aspect_cone_sites.push_back(site);
    }
}

// The address lists come first, then the checked site tables, then the aspect cone and the pixel
// and immediate settings. Keys that are absent leave the matching fields alone.
void read_cull(const toml::value& cull, const std::string& path, GameConfig& c)
{
    const KeyReader reader(cull, path);
    // Pairs each key with its destination in the record. The pointers refer to members of c, so a
    // new plain address list needs only one more row here.
    const std::pair<const char*, std::vector<uint32_t>*> lists[] = {
        {"bias_sites", &c.cull_bias_sites},
        {"range_sites", &c.cull_range_sites},
        {"a1_sites", &c.cull_a1_sites},
        {"screen_x_sites", &c.cull_screen_x_sites},
        {"slti_sites", &c.cull_slti_sites},
        {"slti_lower_sites", &c.cull_slti_lower_sites},
        {"bltz_sites", &c.cull_bltz_sites},
        {"negsub_sites", &c.cull_negsub_sites},
        {"vxrange_sites", &c.cull_vxrange_sites},
        {"depth_sites", &c.cull_depth_sites},
        {"plane_nx_sites", &c.cull_plane_nx_sites},
        {"xclip_load_sites", &c.cull_xclip_load_sites},
        {"nclip_keep_sites", &c.cull_nclip_keep_sites},
        {"nclip_exact_sites", &c.cull_nclip_exact_sites},
        {"branch_keep_sites", &c.cull_branch_keep_sites},
    };
    for (const auto& [key, list] : lists)
        reader.append_cull_hex_list(key, *list);

    if (has(cull, "keep")) {
        std::set<uint32_t> seen;
        for (const toml::value& entry : entries(cull, "keep")) {
            WidescreenCullKeepSite site;
            site.address = read_hex(entry, "address", "widescreen.cull.keep.address");
            site.expected = read_hex(entry, "expected", "widescreen.cull.keep.expected");
            const int64_t result = read_int(entry, "result");
            const uint32_t op = opcode_of(site.expected);
            const uint32_t fn = funct_of(site.expected);
            // The function field is consulted only under opcode 0. In an SLTI the same bits belong
            // to the immediate and could look like SLT by chance.
            const bool accepted = op == kOpSlti || op == kOpSltiu ||
                                  (op == kOpSpecial && (fn == kFunctSlt || fn == kFunctSltu));
            if (!accepted)
                throw error(fmt::format("{}: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU", path));
            // Tested while still signed, since -1 would turn into 4294967295 in the cast below.
            if (result != 0 && result != 1)
                throw error(fmt::format("{}: [[widescreen.cull.keep]] result must be 0 or 1", path));
            site.result = uint32_t(result);
            if (!seen.insert(site.address & kPhysicalMask).second)
                throw error(fmt::format("{}: duplicate [[widescreen.cull.keep]] address 0x{:08X}", path, site.address));
            c.cull_keep_sites.push_back(site);
        }
    }

    if (has(cull, "angle")) {
        std::set<uint32_t> seen;
        for (const toml::value& entry : entries(cull, "angle")) {
            WidescreenAngleSite site;
            site.address = read_hex(entry, "address", "widescreen.cull.angle.address");
            site.expected = read_hex(entry, "expected", "widescreen.cull.angle.expected");
            const uint32_t op = opcode_of(site.expected);
            const uint32_t imm = imm_of(site.expected);
            // A source register of zero makes the instruction load a plain constant, so the
            // immediate is the whole value. 0x24020140 passes with 320; an encoded -1 reads as
            // 65535 and is refused.
            if ((op != kOpAddi && op != kOpAddiu) || rs_of(site.expected) != 0 || imm < 1 || imm > 1023)
                throw error(fmt::format(
                    "{}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]", path));
            if (site.address % 4 != 0)
                throw error(fmt::format("{}: cull-angle address 0x{:08X} is not instruction-aligned", path, site.address));
            if (!seen.insert(site.address & kPhysicalMask).second)
                throw error(fmt::format("{}: duplicate cull-angle address 0x{:08X}", path, site.address));
            c.cull_angle_sites.push_back(site);
        }
    }

    if (has(cull, "aspect_cone")) {
        const toml::value& cone = toml::find(cull, "aspect_cone");
        (void)cone.as_table();   // the library's error when it is not a table
        read_aspect_cone(cone, path, c);
    }

    // Zero is allowed, and the limit of 256 is included. The activation guard below follows the
    // same rule but is stored on its own.
    if (has(cull, "guard_pixels")) {
        const int64_t guard = read_int(cull, "guard_pixels");
        if (!in_range(guard, 0, 256))
            throw error(fmt::format("{}: [widescreen.cull] guard_pixels must be in [0, 256]", path));
        c.cull_guard_pixels = int32_t(guard);
    }
    if (has(cull, "activation_guard_pixels")) {
        const int64_t guard = read_int(cull, "activation_guard_pixels");
        if (!in_range(guard, 0, 256))
            throw error(fmt::format("{}: [widescreen.cull] activation_guard_pixels must be in [0, 256]", path));
        c.cull_activation_guard_pixels = int32_t(guard);
    }
    // A given immediate list replaces the default whole.
    if (has(cull, "screen_w_imms")) {
        // The clear is needed because the hex reader appends: without it the written values would
        // be added to the defaults. A list given as empty therefore leaves no immediates at all.
        c.cull_screen_w_imms.clear();
        reader.append_cull_hex_list("screen_w_imms", c.cull_screen_w_imms);
    }
    if (has(cull, "screen_h_imms")) {
        c.cull_screen_h_imms.clear();
        reader.append_cull_hex_list("screen_h_imms", c.cull_screen_h_imms);
    }
    read_opt(cull, "auto_screen_x", c.auto_screen_x);
    read_opt(cull, "auto_backdrop", c.auto_backdrop);
}

// Two treatments of a missing key meet here: the site addresses and init_func become 0, while the
// bases, size addresses and counts keep the value already in the record.
void read_bg2d(const toml::value& bg, const std::string& path, GameConfig& c)
{
    const KeyReader reader(bg, path);
    c.bg2d_count_site = reader.read_bg2d_hex("count_site");
    c.bg2d_startcol_site = reader.read_bg2d_hex("startcol_site");
    c.bg2d_startx_site = reader.read_bg2d_hex("startx_site");
    c.bg2d_stream_left_site = reader.read_bg2d_hex("stream_left_site");
    c.bg2d_stream_right_site = reader.read_bg2d_hex("stream_right_site");
    c.bg2d_bufbase_site = reader.read_bg2d_hex("bufbase_site");
    c.bg2d_cap_site = reader.read_bg2d_hex("cap_site");
    // The presence test protects the default, since read_bg2d_hex would return 0 for a missing key
    // and overwrite it.
    if (has(bg, "layer_base"))
        c.bg2d_layer_base = reader.read_bg2d_hex("layer_base");
    if (has(bg, "ring_base"))
        c.bg2d_ring_base = reader.read_bg2d_hex("ring_base");
    if (has(bg, "map_size_addr"))
        c.bg2d_map_size_addr = reader.read_bg2d_hex("map_size_addr");
    if (has(bg, "layer_stride_addr"))
        c.bg2d_layer_stride_addr = reader.read_bg2d_hex("layer_stride_addr");
    // Passing the field as its own fallback keeps the current value when the key is absent. A
    // written 0 is refused, which matters for the test below, as 0 would pass it.
    c.bg2d_ring_cols = reader.read_bg2d_positive("ring_cols", c.bg2d_ring_cols);
    c.bg2d_layer_count = reader.read_bg2d_positive("layer_count", c.bg2d_layer_count);
    c.bg2d_layer_struct_stride = reader.read_bg2d_positive("layer_struct_stride", c.bg2d_layer_struct_stride);
    c.bg2d_packet_cap = reader.read_bg2d_positive("packet_cap", c.bg2d_packet_cap);
    // A power of two has a single bit set, so 64 & 63 is 0, while 48 & 47 is 32 and is refused.
    // The test also covers a default that was not overridden.
    if ((c.bg2d_ring_cols & (c.bg2d_ring_cols - 1)) != 0)
        throw error("widescreen.bg2d.ring_cols must be a power of two");
    c.bg2d_init_func = reader.read_bg2d_hex("init_func");
}

} // namespace

// The table and each of its sub-tables are optional. The path text goes into error messages and is
// not opened here.
void read_widescreen(const toml::value& root, const std::string& path_text, GameConfig& config)
{
    if (!root.contains("widescreen"))
        return;
    const toml::value& ws = toml::find(root, "widescreen");
    read_top_level(ws, path_text, config);
    if (ws.contains("cull"))
        read_cull(toml::find(ws, "cull"), path_text, config);
    if (ws.contains("bg2d"))
        read_bg2d(toml::find(ws, "bg2d"), path_text, config);
    // Backdrop and dome hold nothing but hex lists, so they are read in place, without instruction
    // or duplicate checks at this level.
    if (ws.contains("backdrop")) {
        const toml::value& backdrop = toml::find(ws, "backdrop");
        append_hex_list(backdrop, "x_sites", "widescreen.backdrop.x_sites", config.backdrop_x_sites);
        append_hex_list(backdrop, "unsquash_funcs", "widescreen.backdrop.unsquash_funcs",
                        config.backdrop_unsquash_funcs);
    }
    if (ws.contains("dome"))
        append_hex_list(toml::find(ws, "dome"), "call_sites", "widescreen.dome.call_sites", config.dome_call_sites);
}

} // namespace DUREzavorV4::config_detail
