// Fuzz target: the manifest reader, and the resolution of every manifest it accepts, with
// the package off, on by default and with every feature switched on.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_packages.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/support/test_support.h"

using namespace DUREzavorV4;

namespace {

// Set by LLVMFuzzerInitialize and null before it. The directory holds manifest.toml, rewritten for
// each input, beside the payload files that the seeds name.
test_support::TempDir* g_dir = nullptr;

// Reads the input as a manifest, then puts the package straight into a manager's tables without an
// install, so that resolution runs on whatever the reader let through.
void fuzz_manifest(const uint8_t* data, size_t size)
{
    const auto path = *g_dir / "manifest.toml";
    test_support::write_file(path, data, size);
    ModPackage package;
    std::string error;
    // Resolution is only tried on accepted manifests; a refusal is an ordinary result and not a
    // finding.
    if (!ModPackageManager::read_manifest(path, package, &error))
        return;
    ModPackageManager manager(g_dir->path());
    const std::string id = package.id;
    // Filed under its own id and version, the two keys of the packages table. The id is copied
    // first because the selection below and the last call need it too.
    manager.packages[id][package.version] = package;
    // The disc hash and game id come from the manifest's first target, so that resolve is asked
    // about a game the package claims to support. A package without targets gets two empty
    // strings.
    const std::string disc = package.targets.empty() ? "" : package.targets[0].disc_sha256;
    const std::string game = package.targets.empty() ? "" : package.targets[0].game_id;
    (void)manager.resolve(game, "", disc);
    // The subscript creates the selection, so the resolve above ran with none for this package,
    // and the one below runs with it enabled.
    ModSelection& selection = manager.selections[id];
    selection.enabled = true;
    // Sets both flags for each declared feature, so the second resolve does not rest on the
    // manifest's own default_enabled values.
    for (const ModFeature& feature : package.features) {
        selection.features[feature.id].enabled = true;
        selection.features[feature.id].enabled_set = true;
    }
    // An option with a positive max gets that max, any other gets "true". In the "feat" seed lo
    // and hi both become "100", which keeps them in nondecreasing order and passes the "gt 15"
    // condition, while the plugin's when_value of "90" matches only the default of hi.
    for (const ModOption& option : package.options)
        selection.features[option.feature].options[option.id] = option.max > 0 ? std::to_string(option.max) : "true";
    (void)manager.resolve(game, "", disc);
    (void)manager.set_feature_enabled(id, package.features[0].id, false, &error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_manifest(data, size);
    return 0;
}

// Makes the working directory and the two files the seeds refer to. They have to exist before
// generated_seeds runs, since it passes its seeds through the reader.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static test_support::TempDir dir;
    g_dir = &dir;
    // Must stay the same text as the payload in generated_seeds, where its hash is computed for
    // the overlay that names o.bin.
    const std::string payload = "overlay payload bytes";
    test_support::write_file(dir / "o.bin", payload.data(), payload.size());
    test_support::write_file(dir / "d.vcdiff", "delta", 5);
    return 0;
}

// Builds two manifests that between them use many of the format's tables, and checks both with the
// reader before handing them out. Neither marks hot ranges, so the second member of each seed is
// empty.
std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    const test_support::TempDir& dir = *g_dir;
    const std::string payload = "overlay payload bytes";
    // Has the length of a SHA-256 in hex. No disc with that hash is needed, because fuzz_manifest
    // passes the target's own value back to resolve.
    const std::string disc(64, 'd');
    // The hash of what LLVMFuzzerInitialize wrote to o.bin, so the overlay's sha256 agrees with
    // the file.
    const std::string sha = fingerprint_text(payload);

    std::vector<fuzz::Seed> seeds;
    for (const std::string& text : {
             // The first manifest declares no features: its options and patches stand at the top
             // level. The second one ties options, patches, the overlay and the plugin to features
             // "a" and "b".
             std::string("format_version = 5\nid = \"legacy\"\nversion = \"1.0.0\"\nname = \"L\"\n"
                         "[[target]]\ngame_id = \"*\"\n"
                         "[[option]]\nid = \"speed\"\nlabel = \"S\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"
                         "[[option]]\nid = \"lang\"\nlabel = \"Lang\"\ntype = \"choice\"\ndefault = \"en\"\n"
                         "[[option.choice]]\nvalue = \"en\"\nlabel = \"E\"\n[[option.choice]]\nvalue = \"ja\"\nlabel = \"J\"\n"
                         "[[patch]]\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"34120a3c78564a35\"\n"
                         "[patch.replace_from]\noption = \"speed\"\nencoding = \"mips_lui_ori_u32\"\n"
                         "[[patch]]\ntarget = \"disc\"\noffset = 2346\nexpected = \"0011\"\nreplace = \"2233\"\nwhen = { lang = \"ja\" }\n"
                         "[[derived_disc]]\npatch = \"d.vcdiff\"\npatch_sha256 = \"" + std::string(64, 'a') +
                         "\"\noutput_size = 100\noutput_sha256 = \"" + std::string(64, 'b') + "\"\n"),
             "format_version = 5\nid = \"feat\"\nversion = \"2.1.0-rc1\"\nname = \"F\"\nresolver = \"declarative\"\n"
             "[[author_link]]\nname = \"home\"\nurl = \"https://x\"\n"
             "[[target]]\ngame_id = \"G\"\ndisc_sha256 = \"" + disc + "\"\n"
             "[[dependency]]\nid = \"lib\"\nversion = \"^1.0.0\"\n"
             "[[feature]]\nid = \"a\"\nname = \"A\"\ndefault_enabled = true\n[[feature]]\nid = \"b\"\nname = \"B\"\n"
             "[[option]]\nfeature = \"a\"\nid = \"lo\"\nlabel = \"Lo\"\ntype = \"integer\"\nmin = 0\nmax = 100\nstep = 10\ndefault = 10\n"
             "[[option]]\nfeature = \"a\"\nid = \"hi\"\nlabel = \"Hi\"\ntype = \"integer\"\nmin = 0\nmax = 100\nstep = 10\ndefault = 90\n"
             "[[option]]\nfeature = \"b\"\nid = \"on\"\nlabel = \"On\"\ntype = \"boolean\"\ndefault = \"true\"\n"
             "[[option]]\nfeature = \"b\"\nid = \"x\"\nlabel = \"X\"\ntype = \"boolean\"\ndisabled_by = \"on\"\n"
             "[[resource]]\nfeature = \"b\"\nid = \"art\"\nlabel = \"Art\"\nformat = \"file\"\nrequired = true\n"
             "[[constraint]]\nfeature = \"a\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\noptions = [\"lo\", \"hi\"]\n"
             "[[constraint]]\nfeature = \"a\"\nkind = \"requires_feature\"\nrequires_feature = \"b\"\nrequires_option = \"on\"\nrequires_value = \"true\"\n"
             "[[patch]]\nfeature = \"a\"\ntarget = \"disc_user\"\noffset = 4096\nexpected = \"00000000\"\norder = -1\n"
             "[[patch.fields]]\noffset = 0\noption = \"lo\"\nencoding = \"u8\"\naddend = 1\n"
             "[[patch.fields]]\noffset = 2\nreplace = \"ff\"\n"
             "[patch.when_integer]\noption = \"hi\"\nop = \"gt\"\nvalue = 15\n"
             "[[overlay]]\nfeature = \"b\"\ntarget = \"disc_raw\"\noffset = 100\nfile = \"o.bin\"\nsha256 = \"" + sha + "\"\n"
             "[overlay.when_feature]\npackage = \"feat\"\nfeature = \"a\"\nenabled = true\n"
             "[[plugin]]\nfeature = \"a\"\nid = \"psx.pgxp\"\nwhen_option = \"hi\"\nwhen_value = \"90\"\n",
         })
        seeds.push_back({std::vector<uint8_t>(text.begin(), text.end()), {}});
    // The seeds must be manifests the reader accepts, or the mutations never get past it.
    for (const fuzz::Seed& seed : seeds) {
        // Written into the shared directory under the name fuzz_manifest uses, so that o.bin and
        // d.vcdiff lie beside it as they do while fuzzing.
        test_support::write_file(dir / "manifest.toml", seed.bytes.data(), seed.bytes.size());
        ModPackage package;
        std::string error;
        // Stops the run with the reader's message, so a change to the format that outdates a seed
        // shows at once and does not quietly weaken the fuzzing.
        if (!ModPackageManager::read_manifest(dir / "manifest.toml", package, &error)) {
            std::fprintf(stderr, "fuzz_manifest: a seed is refused: %s\n", error.c_str());
            std::exit(1);
        }
    }
    return seeds;
}
