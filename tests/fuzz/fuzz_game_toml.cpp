// Fuzz target: game.toml in a project folder. A configuration that loads is used as the
// frontend uses it (hash, output stem) and has a [controller] switch written back, after
// which the file must still be read the same way.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/config/config_loader.h"
#include "runtime/config/user_settings.h"
#include "tests/fuzz/driver/fuzz_target.h"

namespace fs = std::filesystem;

namespace {

fs::path project()
{
    static const fs::path root = [] {
        fs::path p = fs::path(fuzz::scratch_dir()) / "project";
        fs::create_directories(p / ".git");
        return p;
    }();
    return root;
}

bool load(const fs::path& path, DUREzavorV4::GameConfig& config, std::string* error = nullptr)
{
    try {
        config = DUREzavorV4::load_game_config(path);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = project() / "game.toml";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    DUREzavorV4::GameConfig config;
    if (!load(path, config))
        return 0;
    (void)DUREzavorV4::overlay_codegen_config_hash(config);
    (void)DUREzavorV4::derive_out_stem(config.name);
    (void)DUREzavorV4::find_project_root(path);
    if (!DUREzavorV4::upsert_game_toml_controller_bool(path, "multitap", true))
        return 0;
    DUREzavorV4::GameConfig again;
    std::string error;
    if (!load(path, again, &error)) {
        std::fprintf(stderr, "game.toml: a file that loaded no longer loads after the [controller] write-back: %s\n",
                     error.c_str());
        std::abort();
    }
    return 0;
}
