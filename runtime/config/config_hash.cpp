// The overlay codegen configuration hash: FNV-1a over exactly the members of game.toml
// that generated overlay code depends on, in an order that the file's own order of list
// entries cannot change.
#include <algorithm>
#include <tuple>

#include "runtime/config/config_loader.h"

namespace DUREzavorV4 {

namespace {

// Running FNV-1a state. Every feeding method ends in byte(), so the result depends on the exact
// sequence of calls: adding, removing or moving one changes the hash even for an unchanged
// configuration.
class ConfigHash {
public:
    void byte(uint8_t b)
    {
        // The xor comes before the multiplication, which is what makes this FNV-1a and not FNV-1.
        // The product wraps modulo 2^32.
        state_ ^= b;
        state_ *= 16777619u;
    }

    void word(uint32_t value)
    {
        // Feeds the low byte first whatever the host's byte order, so the hash is the same on
        // every machine: 0x11223344 goes in as 44, 33, 22, 11.
        for (int shift = 0; shift < 32; shift += 8)
            byte(uint8_t(value >> shift));
    }

    void flag(bool value) { word(value ? 1u : 0u); }
    // The conversion wraps, so -1 goes in as four FF bytes.
    void signed_word(int32_t value) { word(uint32_t(value)); }

    void label(const char* text)
    {
        for (const char* p = text; *p; ++p)
            byte(uint8_t(*p));
        // The closing zero marks where the text ends, so a label cannot run into the bytes after
        // it.
        byte(0);
    }

    // The label, the number of distinct values, then the distinct values in increasing order.
    void words(const char* name, std::vector<uint32_t> values)
    {
        // std::unique drops only neighbouring equals, so the sort must come first: {8, 4, 8} feeds
        // the count 2, then 4 and 8. values is the method's own copy, so the configuration keeps
        // its order.
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        label(name);
        word(uint32_t(values.size()));
        for (uint32_t v : values)
            word(v);
    }

    uint32_t value() const { return state_; }

private:
    // The standard 32-bit FNV offset basis.
    uint32_t state_ = 0x811C9DC5u;
};

// Takes the list by value and returns the sorted copy, so the caller's list is untouched. Unlike
// ConfigHash::words, it keeps duplicates.
template <typename Site, typename Key>
std::vector<Site> sorted(std::vector<Site> sites, Key key)
{
    std::sort(sites.begin(), sites.end(), [&](const Site& a, const Site& b) { return key(a) < key(b); });
    return sites;
}

} // namespace

uint32_t overlay_codegen_config_hash(const GameConfig& c)
{
    ConfigHash h;
    // Fed first, so changing this text alone changes every hash.
    h.label("durezavor-overlay-config-v1");

    // The name goes in with the values, so moving an address from one list to another changes the
    // hash. An empty list still feeds its name and a count of 0.
    h.words("sprite_tag_funcs", c.sprite_tag_funcs);
    h.words("mod_function_entry_funcs", c.mod_function_entry_funcs);
    h.words("cull_bias", c.cull_bias_sites);
    h.words("cull_range", c.cull_range_sites);
    h.words("cull_a1", c.cull_a1_sites);
    h.words("cull_screen_x", c.cull_screen_x_sites);
    h.words("cull_slti", c.cull_slti_sites);
    h.words("cull_slti_lower", c.cull_slti_lower_sites);
    h.words("cull_bltz", c.cull_bltz_sites);
    h.words("cull_negsub", c.cull_negsub_sites);
    h.words("cull_vxrange", c.cull_vxrange_sites);
    h.words("cull_depth", c.cull_depth_sites);
    h.words("cull_plane_nx", c.cull_plane_nx_sites);
    h.words("cull_xclip_load", c.cull_xclip_load_sites);
    h.words("cull_nclip_keep", c.cull_nclip_keep_sites);
    h.words("cull_nclip_exact", c.cull_nclip_exact_sites);
    h.words("cull_branch_keep", c.cull_branch_keep_sites);
    h.words("cull_w_imms", c.cull_screen_w_imms);
    h.words("cull_h_imms", c.cull_screen_h_imms);
    h.words("backdrop_x", c.backdrop_x_sites);
    h.words("backdrop_unsquash", c.backdrop_unsquash_funcs);

    h.label("flags");
    h.flag(c.auto_screen_x);
    h.flag(c.auto_backdrop);
    h.word(c.bg2d_init_func);
    h.signed_word(c.cull_guard_pixels);
    h.signed_word(c.cull_activation_guard_pixels);

    h.label("signed_x_bounds");
    h.word(uint32_t(c.signed_x_bound_sites.size()));
    // The key covers both hashed fields, so the order in the file has no effect, but a site listed
    // twice is counted and fed twice.
    for (const auto& s : sorted(c.signed_x_bound_sites, [](const auto& s) { return std::tuple(s.address, s.expected); })) {
        h.word(s.address);
        h.word(s.expected);
    }

    h.label("cull_keep");
    h.word(uint32_t(c.cull_keep_sites.size()));
    for (const auto& s :
         sorted(c.cull_keep_sites, [](const auto& s) { return std::tuple(s.address, s.expected, s.result); })) {
        h.word(s.address);
        h.word(s.expected);
        h.word(s.result);
    }

    h.label("cull_angle");
    h.word(uint32_t(c.cull_angle_sites.size()));
    for (const auto& s : sorted(c.cull_angle_sites, [](const auto& s) { return std::tuple(s.address, s.expected); })) {
        h.word(s.address);
        h.word(s.expected);
    }

    h.label("aspect_cone");
    h.word(uint32_t(c.aspect_cone_sites.size()));
    for (const auto& s : sorted(c.aspect_cone_sites, [](const auto& s) { return std::tuple(s.address, s.expected); })) {
        h.word(s.address);
        h.word(s.expected);
        h.signed_word(s.cosine_threshold);
        h.signed_word(s.object_reg);
        h.signed_word(s.x_reg);
        h.signed_word(s.z_reg);
        h.signed_word(s.y_reg);
        h.flag(s.queue_guard);
    }

    h.word(c.aspect_cone_forward_addr);
    h.signed_word(c.aspect_cone_object_type_offset);
    h.signed_word(c.aspect_cone_object_reg);
    h.signed_word(c.aspect_cone_x_reg);
    h.signed_word(c.aspect_cone_z_reg);
    h.signed_word(c.aspect_cone_y_reg);
    h.signed_word(c.aspect_cone_hysteresis_pixels);
    h.signed_word(c.aspect_cone_queue_reserve);
    // These three lists go in as stored, without sorting, so position counts: swapping two
    // addresses changes the hash.
    for (uint32_t a : c.aspect_cone_queue_count_addrs)
        h.word(a);
    for (int32_t capacity : c.aspect_cone_queue_capacities)
        h.signed_word(capacity);
    for (uint32_t mask : c.aspect_cone_queue_type_masks)
        h.word(mask);

    // A patch is known by its physical word: a KSEG0 and a KUSEG spelling are one patch.
    h.label("instruction_patches");
    h.word(uint32_t(c.patches.size()));
    // The mask is applied in the sort key as well as in the hashed word; otherwise 0x80010000 and
    // 0x00010000 would hash alike but could sort to different places among the other patches.
    for (const auto& p : sorted(c.patches, [](const DezeduriraPatch& p) {
             return std::tuple(p.address & 0x1FFFFFFFu, p.expected, p.replacement);
         })) {
        h.word(p.address & 0x1FFFFFFFu);
        h.word(p.expected);
        h.word(p.replacement);
    }

    h.label("load_charge_batch");
    h.flag(c.load_charge_batch);
    // Sorted in a copy because c is const. Duplicates stay, so listing a function twice changes
    // the hash here, which it would not do through words().
    std::vector<uint32_t> batch = c.load_charge_batch_funcs;
    std::sort(batch.begin(), batch.end());
    h.word(uint32_t(batch.size()));
    for (uint32_t f : batch)
        h.word(f);

    return h.value();
}

} // namespace DUREzavorV4
