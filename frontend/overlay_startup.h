// The overlay pipeline's start-up: where the capture store lies, which outside command
// compiles captured code, and the one configuration of the pipeline's services per
// process. Start-up runs it on a worker thread while the launcher is open (only when
// game.toml's [runtime] overlay_cache is true) and joins it before the machine is built;
// the shutdown stops the pipeline's threads and writes the capture store once more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DUREzavorV4 {
struct GameConfig;
}

// What start-up hands the worker. The worker only reads it.
struct OverlayStartupConfig {
    std::filesystem::path exe_dir;      // the executable's directory
    std::filesystem::path project_root;
    std::string game_id;                // [game] id; may be empty
    bool capture_history = false;
    std::string capture_persist_dir;    // project-relative; may be empty
    uint32_t config_hash = 0;
    std::vector<uint32_t> native_block;
    std::string backend;                // "gcc", "tcc", "auto", "auto-no-gcc" or empty
    bool has_game_toml = false;
    std::string game_toml;
    bool has_autocompile_cmd = false;
    std::string autocompile_cmd;
    bool has_autocompile_cmd_tcc = false;
    std::string autocompile_cmd_tcc;
};
// The record for a loaded game configuration; argv0 locates the executable's directory,
// `game_toml` is the file start-up resolved (empty for none).
OverlayStartupConfig overlay_startup_config(const std::string& argv0, const DUREzavorV4::GameConfig& game,
                                            const std::filesystem::path& game_toml);

// ---- The capture store ----
// The capture store file: PSX_OVERLAY_CAPTURES (the file) or PSX_OVERLAY_CAPTURE_ROOT
// (root/<game id>/overlay_captures.json) from the environment, else from the first of
// project_root/.durezavor.env, project_root/.env and exe_dir/.durezavor.env that gives
// either a value (relative values count from that file's directory), else
// exe_dir/overlay_captures.json. Its directory is created; when that fails the message
// names it and the store falls back to exe_dir/overlay_captures.json.
std::filesystem::path resolve_overlay_capture_path(const std::filesystem::path& project_root,
                                                   const std::filesystem::path& exe_dir, const std::string& game_id);

// ---- The toolchain directory and the autocompile command ----
struct OverlayToolchain {
    std::filesystem::path dir;         // <exe>/overlay_toolchain
    std::filesystem::path python;      // dir/python/python: the only entry tested
    std::filesystem::path script;      // dir/compile_overlays.py
    std::filesystem::path translator;  // dir/durezavor-game
    std::filesystem::path include;     // dir/include
    std::filesystem::path tcc;         // dir/tcc/tcc
    std::filesystem::path out_dir;     // <exe>/cache
};
OverlayToolchain overlay_toolchain_for(const std::filesystem::path& exe_dir);

// What the built command names besides the toolchain.
struct AutocompileCommandInputs {
    OverlayToolchain toolchain;
    std::filesystem::path captures;
    std::string game_toml;   // empty: "game.toml", found by the child in its directory
    std::string game_id;     // empty: the generator reads [game] id of the game.toml
    uint32_t config_hash = 0;
    bool cps = false;        // translated code is linked (--cps)
};
// The generator's argument vector for the tier ("gcc" or "tcc").
std::vector<std::string> build_autocompile_argv(const std::string& tier, const AutocompileCommandInputs& in);
// The same as one command line whose words split back into exactly that vector: every
// path in double quotes with its '"' and '\' escaped.
std::string build_autocompile_command(const std::string& tier, const AutocompileCommandInputs& in);
// One word in double quotes, '"' and '\' escaped.
std::string quote_command_word(const std::string& word);

// The command for the resolved backend (kOverlayBackendGcc or kOverlayBackendTcc): the
// configured command of that backend, else the bundled toolchain's when its interpreter
// exists, else none (empty). Prints the tier line where there is one.
std::string autocompile_command_for_backend(int backend, bool python_exists, const OverlayStartupConfig& config,
                                            const AutocompileCommandInputs& in);

// ---- The pipeline's services, in the order start-up calls them ----
struct OverlayPipelineServices {
    int (*capture_set_path)(const char* path);
    void (*capture_set_enabled)(int on);
    void (*capture_configure_history)(int on, const char* persist_dir, const char* game_id);
    int (*loader_init)(const char* cache_dir, const char* game_id, uint32_t config_hash);
    int (*loader_native_block_add)(uint32_t address);
    void (*autocapture_set_enabled)(int on);
    bool (*toolchain_available)();
    int (*backend_resolve)(const char* want, int gcc_ok);
    int (*set_cache_paths)(const char* cache_dir, const char* captures);
    int (*autocompile_configure)(const char* command, const char* cwd);
    const char* (*backend_name)(int backend);
    void (*code_provider_init)(const char* want, int gcc_ok);
};
// The runtime's own services.
const OverlayPipelineServices& overlay_pipeline_services();

// Configures the pipeline once: capture store and history, loader and native blocklist,
// backend, autocompile command and the code provider. Throws std::exception (with the
// text start-up reports) when the capture store path is refused twice or the toolchain's
// interpreter cannot be looked at.
void start_overlay_pipeline(const OverlayStartupConfig& config,
                            const OverlayPipelineServices& services = overlay_pipeline_services());

// ---- The worker ----
// Starts the worker (at most once per process) on a copy of the record.
void overlay_worker_start(const OverlayStartupConfig& config);
// Started and not joined yet.
bool overlay_worker_running();
// Waits for the worker; false with the failure's text when it failed.
bool overlay_worker_join(std::string& error);

// The shutdown's step: the compile child and the capture threads stopped, the pending
// capture written, the capture store written once more.
void overlay_pipeline_stop();
// The threads alone stopped (the compile child killed), nothing more written: for a run
// that ends before the machine ran. Does nothing when they are not running.
void overlay_pipeline_stop_threads();
