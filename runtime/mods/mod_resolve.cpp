// The resolution: the installed packages and the user's selection become the mod plan
// for one game build. Activation and validation problems are all reported at once (and
// stop before expansion); expansion and collision problems likewise. A plan either
// succeeds whole or carries only its errors and diagnostics.
#include <algorithm>
#include <functional>

#include "runtime/mods/mod_canonical.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_manifest.h"
#include "runtime/mods/mod_packages.h"
#include "runtime/mods/mod_registry.h"
#include "runtime/mods/mod_versions.h"

namespace DUREzavorV4 {

namespace {

using Write = ModResolution::Write;
using Overlay = ModResolution::Overlay;

// Stands in for a package the user has no entry for. It has static storage because selection_of
// hands out references to it.
const ModSelection kDefaultSelection{};

const ModSelection& selection_of(const ModSelectionMap& selections, const std::string& id)
{
    const auto found = selections.find(id);
    return found == selections.end() ? kDefaultSelection : found->second;
}

bool target_fits(const ModTarget& target, const std::string& game_id, const std::string& exe_sha256,
                 const std::string& disc_sha256)
{
    return (target.game_id == "*" || target.game_id == game_id) &&
           (target.exe_sha256.empty() || target.exe_sha256 == exe_sha256) &&
           (target.disc_sha256.empty() || target.disc_sha256 == disc_sha256);
}

bool integer_predicate(int64_t v, ModIntegerPredicateOp op, int64_t operand)
{
    switch (op) {
    case ModIntegerPredicateOp::eq:
        return v == operand;
    case ModIntegerPredicateOp::ne:
        return v != operand;
    case ModIntegerPredicateOp::lt:
        return v < operand;
    case ModIntegerPredicateOp::le:
        return v <= operand;
    case ModIntegerPredicateOp::gt:
        return v > operand;
    case ModIntegerPredicateOp::ge:
        return v >= operand;
    }
    return false;
}

// One owned span of a write: its absolute start, guard and new bytes.
struct Span {
    uint64_t start;
    const uint8_t* guard;
    const uint8_t* bytes;
    uint64_t length;
};

// A write without fields is dense and owns its whole byte run as one span; a sparse one owns just
// its fields, not the guard bytes between them. The guard pointer is moved by field.offset, so
// call this after well_formed has accepted the write. Example: a write at 1000 with a field of 2
// bytes at offset 8 owns 1008 and 1009.
void for_each_owned_span(const Write& write, const std::function<void(const Span&)>& visit)
{
    if (write.fields.empty()) {
        visit({write.offset, write.expected.data(), write.bytes.data(), write.bytes.size()});
        return;
    }
    for (const Write::Field& field : write.fields)
        visit({write.offset + field.offset, write.expected.data() + field.offset, field.bytes.data(),
               field.bytes.size()});
}

std::vector<Span> owned_spans(const Write& write)
{
    std::vector<Span> spans;
    for_each_owned_span(write, [&](const Span& span) { spans.push_back(span); });
    return spans;
}

// The first address of the range both byte runs cover (each given with the address of
// its first byte and its length) at which they differ.
bool first_difference(const uint8_t* a, uint64_t a_start, uint64_t a_length, const uint8_t* b, uint64_t b_start,
                      uint64_t b_length, uint64_t& address)
{
    // The common range is half-open; if the runs do not meet, the loop body never runs and the
    // answer is false. Example: a at 100 and b at 102, both 4 bytes long, are compared at 102 and
    // 103, that is a[2] with b[0] and a[3] with b[1].
    const uint64_t to = std::min(a_start + a_length, b_start + b_length);
    for (uint64_t at = std::max(a_start, b_start); at < to; ++at)
        if (a[at - a_start] != b[at - b_start]) {
            address = at;
            return true;
        }
    return false;
}

bool writes_overlap(const Write& a, const Write& b)
{
    if (a.target != b.target)
        return false;
    for (const Span& x : owned_spans(a))
        for (const Span& y : owned_spans(b))
            if (x.start < y.start + y.length && y.start < x.start + x.length)
                return true;
    return false;
}

// The first common owned address (b's spans outer, a's inner, ascending) where the guard
// or the new bytes of the two writes differ.
bool write_overlap_mismatch(const Write& a, const Write& b, uint64_t& address)
{
    for (const Span& y : owned_spans(b))
        for (const Span& x : owned_spans(a)) {
            // Start at the largest value so that the minimum below picks the address that was
            // found when just one of the two comparisons finds a difference.
            uint64_t guard_at = UINT64_MAX;
            uint64_t bytes_at = UINT64_MAX;
            const bool guard = first_difference(x.guard, x.start, x.length, y.guard, y.start, y.length, guard_at);
            const bool bytes = first_difference(x.bytes, x.start, x.length, y.bytes, y.start, y.length, bytes_at);
            if (guard || bytes) {
                address = std::min(guard_at, bytes_at);
                return true;
            }
        }
    return false;
}

// Writes from built-in resolvers reach the plan without passing through Expander, so the shape is
// checked here for both sources. Dense means as many new bytes as guard bytes; sparse means no
// dense bytes, and non-empty fields in ascending order, without overlap, inside the guard.
bool well_formed(const Write& write)
{
    if (write.expected.empty())
        return false;
    if (write.fields.empty())
        return write.bytes.size() == write.expected.size();
    if (!write.bytes.empty())
        return false;
    uint64_t end_of_previous = 0;
    for (const Write::Field& field : write.fields) {
        // The offset is compared with the guard's size before the subtraction, which would
        // otherwise wrap round as an unsigned value. With an 8-byte guard, a field at 6 may hold 2
        // bytes but not 3.
        if (field.bytes.empty() || field.offset < end_of_previous || field.offset > write.expected.size() ||
            write.expected.size() - field.offset < field.bytes.size())
            return false;
        end_of_previous = field.offset + field.bytes.size();
    }
    return true;
}

// Target, package and feature are not compared: the caller has matched the targets, and the same
// write from two features is still one write.
bool same_write(const Write& a, const Write& b)
{
    if (a.offset != b.offset || a.expected != b.expected || a.bytes != b.bytes || a.fields.size() != b.fields.size())
        return false;
    for (size_t i = 0; i < a.fields.size(); ++i)
        if (a.fields[i].offset != b.fields[i].offset || a.fields[i].bytes != b.fields[i].bytes)
            return false;
    return true;
}

std::string party(const std::string& package, const std::string& feature)
{
    return package + "/" + feature;
}

// Expansion of one package into plan entries; messages go to the plan's errors.
class Expander {
public:
    Expander(ModResolution& plan, const ModPackage& package, const ModSelection& selection,
             const std::map<std::string, const ModPackage*>& active, const ModSelectionMap& selections)
        : plan_(plan), package_(package), selection_(selection), active_(active), selections_(selections)
    {
    }

    // Works on the package-level state: a derived disc needs the legacy feature in first place and
    // the package switched on.
    void derived_discs()
    {
        if (package_.features.empty() || !package_.features[0].legacy || !selection_.enabled)
            return;
        for (const ModDerivedDisc& disc : package_.derived_discs)
            if (conditions_match(package_, selection_, "legacy", disc.conditions))
                plan_.derived_discs.push_back(
                    {disc.kind, disc.patch, disc.patch_sha256, disc.output_size, disc.output_sha256, package_.id});
    }

    void patches()
    {
        std::vector<const ModPatch*> chosen;
        for (const ModPatch& patch : package_.patches) {
            if (!feature_is_on(patch.feature) ||
                !conditions_match(package_, selection_, patch.feature, patch.conditions))
                continue;
            if (patch.has_when_integer) {
                int64_t v = 0;
                // An option whose text is no canonical integer counts as a predicate that does not
                // hold; the patch is passed over without an error.
                if (!parse_canonical_int64(value_text(patch.feature, patch.when_integer_option), v) ||
                    !integer_predicate(v, patch.when_integer_op, patch.when_integer_value))
                    continue;
            }
            chosen.push_back(&patch);
        }
        by_order(chosen);
        for (const ModPatch* patch : chosen)
            expand(*patch);
    }

    void overlays()
    {
        std::vector<const ModOverlay*> chosen;
        for (const ModOverlay& overlay : package_.overlays)
            if (feature_is_on(overlay.feature) &&
                conditions_match(package_, selection_, overlay.feature, overlay.conditions) &&
                (!overlay.has_when_feature || when_feature_holds(overlay)))
                chosen.push_back(&overlay);
        by_order(chosen);
        for (const ModOverlay* overlay : chosen) {
            Overlay entry{overlay->target, overlay->offset, {}, overlay->sha256, overlay->expected_sha256,
                          package_.id, overlay->feature};
            std::string reason;
            // The payload may have changed on disk since installation, so its size and hash are
            // held against the manifest. The loop goes on after a failure, so further bad payloads
            // are reported too.
            if (!read_file(overlay->file, entry.data, &reason)) {
                error(overlay->feature, reason);
            } else if (entry.data.size() != overlay->size || fingerprint_text(entry.data) != overlay->sha256) {
                error(overlay->feature, "overlay payload changed after installation");
            } else {
                plan_.overlays.push_back(std::move(entry));
            }
        }
    }

    void plugins()
    {
        std::vector<const ModPlugin*> chosen;
        for (const ModPlugin& plugin : package_.plugins)
            if (feature_is_on(plugin.feature) &&
                conditions_match(package_, selection_, plugin.feature, plugin.conditions))
                chosen.push_back(&plugin);
        by_order(chosen);
        for (const ModPlugin* plugin : chosen) {
            // A missing registration is an error rather than a skip, so a plan cannot succeed with
            // some of the chosen plugins absent.
            if (mod_plugin_registered(plugin->id))
                plan_.plugins.push_back({plugin->id, package_.id, plugin->feature});
            else
                error(plugin->feature, "trusted plugin is unavailable: " + plugin->id);
        }
    }

    void resources()
    {
        for (const ModResource& resource : package_.resources) {
            if (!feature_is_on(resource.feature))
                continue;
            std::filesystem::path path = effective_resource_path(package_, selection_, resource.feature, resource.id);
            // An empty path means nothing was chosen. That is an error only for a required
            // resource; an optional one is left out of the plan.
            if (path.empty()) {
                if (resource.required)
                    error(resource.feature, "required resource not selected: " + resource.id);
                continue;
            }
            plan_.resources.push_back({package_.id, resource.feature, resource.id, std::move(path)});
        }
    }

private:
    bool feature_is_on(const std::string& feature_id) const
    {
        const ModFeature* feature = find_feature(package_, feature_id);
        return feature && feature_on(package_, selection_, *feature);
    }

    std::string value_text(const std::string& feature_id, const std::string& option_id) const
    {
        return effective_option_value(package_, selection_, feature_id, option_id);
    }

    void error(const std::string& feature_id, const std::string& message)
    {
        plan_.errors.push_back(party(package_.id, feature_id) + ": " + message);
    }

    // Stable, so entries with the same order value keep the package's sequence: orders 5, 0, 5
    // come out as the 0, then the first 5, then the second.
    template <typename T>
    static void by_order(std::vector<const T*>& entries)
    {
        std::stable_sort(entries.begin(), entries.end(), [](const T* a, const T* b) { return a->order < b->order; });
    }

    bool when_feature_holds(const ModOverlay& overlay) const
    {
        // A package that is not active, or lacks the feature, counts as off. So with
        // when_feature_enabled false the overlay is taken when the other package is absent, and
        // with true it is dropped.
        bool on = false;
        const auto found = active_.find(overlay.when_feature_package);
        if (found != active_.end())
            if (const ModFeature* feature = find_feature(*found->second, overlay.when_feature_id))
                on = feature_on(*found->second, selection_of(selections_, found->first), *feature);
        return on == overlay.when_feature_enabled;
    }

    // The option's effective value plus the addend, or false when it is no integer or
    // the sum leaves the signed 64-bit range.
    bool option_value(const std::string& feature_id, const std::string& option_id, int64_t addend, int64_t& out) const
    {
        int64_t value = 0;
        return parse_canonical_int64(value_text(feature_id, option_id), value) &&
               !__builtin_add_overflow(value, addend, &out);
    }

    // Negative values are refused before the cast, which would turn -1 into the largest 64-bit
    // number. encode keeps the low 32 bits without checking, so this test must come first.
    static bool fits(int64_t value, ModValueEncoding encoding)
    {
        return value >= 0 && uint64_t(value) <= encoding_max(encoding);
    }

    // The encoded bytes of a value as (relative offset, bytes) pieces.
    static std::vector<Write::Field> encode(int64_t value, ModValueEncoding encoding, uint64_t at)
    {
        const uint32_t v = uint32_t(value);
        // The value is split over two instructions, 4 bytes apart: the high half goes into the
        // first two bytes of one, the low half into the first two of the next, low byte first.
        // 0x12345678 at offset 0 gives 34 12 at 0 and 78 56 at 4; bytes 2, 3, 6 and 7 are not
        // touched.
        if (encoding == ModValueEncoding::mips_lui_ori_u32)
            return {{at, {uint8_t(v >> 16), uint8_t(v >> 24)}}, {at + 4, {uint8_t(v), uint8_t(v >> 8)}}};
        Write::Field field{at, {}};
        for (uint64_t i = 0; i < encoding_width(encoding); ++i)
            field.bytes.push_back(uint8_t(v >> (8 * i)));
        return {field};
    }

    static bool inside(const Write::Field& field, const ModBytes& guard)
    {
        return field.offset <= guard.size() && guard.size() - field.offset >= field.bytes.size();
    }

    // Turns one patch into at most one write. The three forms are tried in turn: fixed bytes,
    // bytes from one option, sparse fields. An option that cannot be encoded adds an error and
    // drops the whole write; the package's other patches are still expanded.
    void expand(const ModPatch& patch)
    {
        Write write{patch.target, patch.offset, patch.expected, {}, {}, package_.id, patch.feature};
        if (!patch.replace.empty()) {
            write.bytes = patch.replace;
            plan_.writes.push_back(std::move(write));
            return;
        }
        if (!patch.replace_from.empty()) {
            const ModOption* option = find_option(package_, patch.feature, patch.replace_from);
            if (patch.omit_when_default && option &&
                value_text(patch.feature, patch.replace_from) == option->default_value)
                return;
            int64_t value = 0;
            bool ok = option_value(patch.feature, patch.replace_from, patch.addend, value) &&
                      fits(value, patch.encoding);
            // Starting from the guard keeps the bytes round the encoded value as they are. With
            // expected 10 20 30 40, offset 2 and a one-byte value 5, the write is 10 20 05 40. It
            // is dense, so it owns the unchanged bytes as well: another write storing something
            // else at one of them collides in check_writes.
            write.bytes = patch.expected;
            if (ok) {
                // A negative replace_from_offset becomes a huge unsigned offset here, which inside
                // refuses, so it ends in the error below.
                const uint64_t at = patch.encoding == ModValueEncoding::mips_lui_ori_u32 ? 0 : patch.replace_from_offset;
                for (const Write::Field& piece : encode(value, patch.encoding, at)) {
                    if (!inside(piece, write.bytes)) {
                        ok = false;
                        break;
                    }
                    std::copy(piece.bytes.begin(), piece.bytes.end(), write.bytes.begin() + long(piece.offset));
                }
            }
            if (!ok) {
                error(patch.feature, "could not encode replace_from option " + patch.replace_from);
                return;
            }
            // A value that encodes to the guard changes nothing; it is kept only as the
            // explicit mark of a non-default choice.
            if (write.bytes != write.expected || patch.omit_when_default)
                plan_.writes.push_back(std::move(write));
            return;
        }
        for (const ModPatchField& field : patch.fields) {
            if (field.option.empty()) {
                write.fields.push_back({field.offset, field.replace});
                continue;
            }
            int64_t value = 0;
            if (!option_value(patch.feature, field.option, field.addend, value) || !fits(value, field.encoding)) {
                error(patch.feature, "could not encode sparse field option " + field.option);
                return;
            }
            for (Write::Field& piece : encode(value, field.encoding, field.offset))
                write.fields.push_back(std::move(piece));
        }
        // Fields that would store what is already there are left out.
        std::erase_if(write.fields, [&](const Write::Field& field) {
            // The range test comes first because the comparison reads the guard at the field's
            // offset. A field outside the guard stays in the list, and well_formed then turns the
            // write down in check_writes.
            return inside(field, write.expected) &&
                   std::equal(field.bytes.begin(), field.bytes.end(), write.expected.begin() + long(field.offset));
        });
        if (write.fields.empty())
            return;
        // well_formed demands ascending fields, while these come in manifest order, and an option
        // may have added two pieces 4 bytes apart with another field between them.
        std::stable_sort(write.fields.begin(), write.fields.end(),
                         [](const Write::Field& a, const Write::Field& b) { return a.offset < b.offset; });
        plan_.writes.push_back(std::move(write));
    }

    ModResolution& plan_;
    const ModPackage& package_;
    const ModSelection& selection_;
    const std::map<std::string, const ModPackage*>& active_;
    const ModSelectionMap& selections_;
};

// The message also goes to errors, which is what makes resolve fail the plan. The verb brings its
// own blanks: b/x against a/y over plugin p gives "b/x collides at plugin:p with a/y".
void add_diagnostic(ModResolution& plan, const std::string& resource, const std::string& verb,
                    const std::string& package, const std::string& feature, const std::string& other_package,
                    const std::string& other_feature)
{
    ModResolution::Diagnostic d{party(package, feature) + verb + resource + " with " + party(other_package, other_feature),
                                resource, package, feature, other_package, other_feature};
    plan.errors.push_back(d.message);
    plan.diagnostics.push_back(std::move(d));
}

// A plugin id is kept once. A repeat from the same package and feature is dropped silently; one
// from another owner is reported against the entry that came first.
void dedupe_plugins(ModResolution& plan)
{
    std::vector<ModResolution::Plugin> kept;
    for (ModResolution::Plugin& plugin : plan.plugins) {
        const auto earlier = std::find_if(kept.begin(), kept.end(),
                                          [&](const ModResolution::Plugin& k) { return k.id == plugin.id; });
        if (earlier == kept.end()) {
            kept.push_back(std::move(plugin));
        } else if (earlier->package != plugin.package || earlier->feature != plugin.feature) {
            add_diagnostic(plan, "plugin:" + plugin.id, " collides at ", plugin.package, plugin.feature,
                           earlier->package, earlier->feature);
        }
    }
    plan.plugins = std::move(kept);
}

// Builds the accepted list one write at a time, comparing each newcomer with those already kept.
// Since packages expand with dependencies first, in a conflict the dependency's write is kept and
// the dependent's refused. A newcomer stops at its first conflict, so it yields at most one
// diagnostic.
void check_writes(ModResolution& plan)
{
    std::vector<Write> kept;
    for (Write& write : plan.writes) {
        if (!well_formed(write)) {
            plan.errors.push_back(party(write.package, write.feature) + ": resolver emitted invalid write");
            continue;
        }
        bool keep = true;
        for (const Write& other : kept) {
            if (other.target != write.target)
                continue;
            if (same_write(write, other)) {
                keep = false;
                break;
            }
            uint64_t at = 0;
            // Guards are compared wherever they overlap, not just where bytes are stored, because
            // both writes describe the same original content. Two writes with 8-byte guards at 100
            // and 104 must agree on 104 to 107 even if their fields lie elsewhere.
            if (first_difference(write.expected.data(), write.offset, write.expected.size(), other.expected.data(),
                                 other.offset, other.expected.size(), at)) {
                add_diagnostic(plan, overlap_resource(write.target, at, at), " has an incompatible guard at ",
                               write.package, write.feature, other.package, other.feature);
                keep = false;
                break;
            }
            // The guards agree by now, so a mismatch here comes from the new bytes. Writes that
            // overlap and store the same values are both kept.
            if (writes_overlap(write, other) && write_overlap_mismatch(write, other, at)) {
                add_diagnostic(plan, overlap_resource(write.target, at, at), " collides at ", write.package,
                               write.feature, other.package, other.feature);
                keep = false;
                break;
            }
        }
        if (keep)
            kept.push_back(std::move(write));
    }
    plan.writes = std::move(kept);
}

// Runs after check_writes, because the spans are taken from plan.writes, which by then holds
// well-formed writes that agree with one another. An overlay is held against those first and then
// against the overlays already kept.
void check_overlays(ModResolution& plan)
{
    std::vector<Overlay> kept;
    for (Overlay& overlay : plan.overlays) {
        const uint64_t start = overlay.offset;
        const uint64_t end = overlay.offset + overlay.data.size();
        bool keep = true;
        for (const Write& write : plan.writes) {
            if (write.target != overlay.target)
                continue;
            // The visitor cannot stop the walk, so the keep flag makes the remaining spans do
            // nothing after the first conflict. An overlay of 16 bytes at 1000 and a span of 4 at
            // 1010 are compared on data[10] to data[13]; equal bytes are no conflict.
            for_each_owned_span(write, [&](const Span& span) {
                uint64_t at = 0;
                if (keep && first_difference(overlay.data.data(), start, overlay.data.size(), span.bytes, span.start,
                                             span.length, at)) {
                    add_diagnostic(plan, overlap_resource(overlay.target, at, at), " collides at ", overlay.package,
                                   overlay.feature, write.package, write.feature);
                    keep = false;
                }
            });
            if (!keep)
                break;
        }
        for (size_t k = 0; keep && k < kept.size(); ++k) {
            const Overlay& other = kept[k];
            const uint64_t from = std::max(start, other.offset);
            const uint64_t to = std::min(end, other.offset + other.data.size());
            if (other.target != overlay.target || from >= to)
                continue;
            // The same data with the same expectation is a duplicate and is dropped in silence. If
            // just expected_sha256 differs, the bytes agree and both overlays stay, each with its
            // own expectation.
            if (other.offset == overlay.offset && other.data == overlay.data &&
                other.expected_sha256 == overlay.expected_sha256) {
                keep = false;
                break;
            }
            uint64_t at = 0;
            if (first_difference(overlay.data.data(), start, overlay.data.size(), other.data.data(), other.offset,
                                 other.data.size(), at)) {
                add_diagnostic(plan, overlap_resource(overlay.target, at, at), " collides at ", overlay.package,
                               overlay.feature, other.package, other.feature);
                keep = false;
            }
        }
        if (keep)
            kept.push_back(std::move(overlay));
    }
    plan.overlays = std::move(kept);
}

} // namespace

// The first half finds the active packages, checks them and orders them; the second expands them
// in that order and settles collisions. errors is a reference to plan.errors, so messages from
// helpers and built-in resolvers count too, and any message makes the result a failure. A
// successful plan points into this manager's packages, so it depends on them staying in place.
ModResolution ModPackageManager::resolve(const std::string& game_id, const std::string& exe_sha256,
                                         const std::string& disc_sha256) const
{
    ModResolution plan;
    std::vector<std::string>& errors = plan.errors;
    std::map<std::string, const ModPackage*> active;

    // Activation: the selected version of every package with a feature on, when one of
    // its targets fits this build.
    for (const auto& [id, versions] : packages) {
        (void)versions;
        const bool has_entry = selections.count(id) != 0;
        const ModSelection& selection = selection_of(selections, id);
        const ModPackage* package = find_selected(packages, id, selection);
        if (!package) {
            if (has_entry)
                errors.push_back("selected package/version is not installed: " + id);
            continue;
        }
        // Tested before the targets, so a package that is switched off gives no complaint about
        // the wrong game.
        if (!has_enabled_feature(*package, selection))
            continue;
        const bool fits = std::any_of(package->targets.begin(), package->targets.end(), [&](const ModTarget& t) {
            return target_fits(t, game_id, exe_sha256, disc_sha256);
        });
        if (fits)
            active[id] = package;
        else
            errors.push_back("package does not target this game/image: " + id);
    }

    // Validation of the active set.
    for (const auto& [id, package] : active) {
        const ModSelection& selection = selection_of(selections, id);
        for (const ModRequirement& dependency : package->dependencies) {
            // Looked up among the active packages, so a dependency that is installed but switched
            // off, or that fits no target, counts as missing.
            const auto found = active.find(dependency.id);
            if (found == active.end())
                errors.push_back(id + " requires enabled package " + dependency.id);
            else if (!version_satisfies(found->second->version, dependency.version))
                errors.push_back(id + " requires " + dependency.id + " " + dependency.version);
        }
        for (const std::string& conflict : package->conflicts)
            if (active.count(conflict))
                errors.push_back(id + " conflicts with " + conflict);
        std::string failing_feature;
        std::string message;
        if (!package_constraints_satisfied(*package, selection, &failing_feature, &message))
            errors.push_back(party(id, failing_feature) + ": " + message);
        // Without an entry there are no stored values to check. A bad value under a feature that
        // is off is left alone, and so is an option with no stored value.
        if (selections.count(id)) {
            for (const ModOption& option : package->options) {
                const ModFeature* feature = find_feature(*package, option.feature);
                if (!feature)
                    continue;
                const std::map<std::string, std::string>* values = nullptr;
                if (feature->legacy) {
                    if (selection.enabled)
                        values = &selection.options;
                } else if (is_feature_enabled(*package, selection, *feature)) {
                    if (const auto entry = selection.features.find(feature->id); entry != selection.features.end())
                        values = &entry->second.options;
                }
                if (!values)
                    continue;
                const auto stored = values->find(option.id);
                if (stored != values->end() && !valid_option_value(option, stored->second))
                    errors.push_back(party(id, option.feature) + ": invalid value for " + option.id);
            }
        }
        if (package->resolver.rfind("builtin:", 0) == 0) {
            const std::string resolver_id = package->resolver.substr(8);
            if (!builtin_resolvers().count(resolver_id))
                errors.push_back(id + ": built-in resolver is unavailable: " + resolver_id);
        }
    }

    // Dependencies before their dependents; among independent packages the smaller id first.
    std::map<std::string, int> marks;
    // Depth-first walk. A mark of 0 is unseen, 1 is on the current path and 2 is placed; meeting a
    // 1 again means the path has come back to itself. A package is appended after its
    // dependencies: if a needs c and b needs nothing, the order is c, a, b. The walk runs even
    // when errors were found above, so a cycle is reported along with them.
    std::function<void(const std::string&)> visit = [&](const std::string& id) {
        int& mark = marks[id];
        if (mark == 2)
            return;
        if (mark == 1) {
            errors.push_back("dependency cycle includes " + id);
            return;
        }
        mark = 1;
        const ModPackage* package = active.at(id);
        std::vector<std::string> needed;
        // Missing dependencies were reported above; skipping them keeps active.at from throwing.
        for (const ModRequirement& dependency : package->dependencies)
            if (active.count(dependency.id))
                needed.push_back(dependency.id);
        std::sort(needed.begin(), needed.end());
        for (const std::string& dependency : needed)
            visit(dependency);
        marks[id] = 2;
        plan.packages.push_back(package);
    };
    for (const auto& [id, package] : active) {
        (void)package;
        visit(id);
    }
    if (!errors.empty()) {
        plan.packages.clear();
        return plan;
    }

    for (const ModPackage* package : plan.packages) {
        const ModSelection& selection = selection_of(selections, package->id);
        Expander expander(plan, *package, selection, active, selections);
        if (package->resolver == "declarative") {
            expander.derived_discs();
            expander.patches();
        } else {
            // For a "builtin:" resolver at finds its id, since validation recorded an error for an
            // unregistered one and resolve returned before this loop.
            const ModBuiltinResolver& resolver = builtin_resolvers().at(package->resolver.substr(8));
            const ModBuiltinResolverContext context{&active, &selections};
            // A resolver that fails without a message of its own gets a general one, so that
            // failure always leaves an error behind.
            const size_t before = errors.size();
            if (!resolver(*package, selection, context, plan.writes, errors) && errors.size() == before)
                errors.push_back(package->id + ": built-in resolver failed");
        }
        expander.overlays();
        expander.plugins();
        expander.resources();
    }

    if (plan.derived_discs.size() > 1) {
        std::string list;
        for (const ModResolution::DerivedDisc& disc : plan.derived_discs)
            list += (list.empty() ? "" : ", ") + disc.package;
        errors.push_back("more than one derived-disc provider is active: " + list);
    }
    dedupe_plugins(plan);
    check_writes(plan);
    check_overlays(plan);

    // Everything but errors and diagnostics is emptied, so a caller cannot apply part of a failed
    // plan.
    if (!errors.empty()) {
        plan.packages.clear();
        plan.writes.clear();
        plan.overlays.clear();
        plan.derived_discs.clear();
        plan.plugins.clear();
        plan.resources.clear();
        plan.fingerprint.clear();
        plan.ok = false;
        return plan;
    }
    plan.fingerprint = fingerprint_text(canonical_resolution(plan.packages, selections, plan.writes, plan.overlays,
                                                             plan.derived_discs, plan.plugins, plan.resources,
                                                             disc_sha256));
    plan.ok = true;
    return plan;
}

} // namespace DUREzavorV4
