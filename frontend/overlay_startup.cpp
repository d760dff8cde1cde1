/*
 * Prepares overlay capture and native compilation at start-up and hands the settings to the
 * capture, loader, autocompile and code provider services. overlay_startup_config flattens the
 * game's configuration into one plain struct, which overlay_worker_start copies and passes to
 * start_overlay_pipeline on a background thread. That function settles the capture store, sets up
 * the loader, resolves a backend, picks the compile command and initialises the code provider
 * last. It reaches those services through a table, while paths, environment and files are read
 * directly. A failure on the thread is kept as an exception and becomes text in
 * overlay_worker_join, which has to run before the outcome is known.
 */
#include "frontend/overlay_startup.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "frontend/runtime_paths.h"
#include "runtime/config/config_loader.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/code_provider.h"
#include "runtime/guest_code/overlay_backend.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

// Gathers what the worker needs from the loaded game configuration, so that the pipeline itself
// takes no GameConfig. The result holds only settings; no directory is created and no service is
// called here.
OverlayStartupConfig overlay_startup_config(const std::string& argv0, const DUREzavorV4::GameConfig& game,
                                            const fs::path& game_toml)
{
    const DUREzavorV4::RuntimeConfig& rc = game.runtime;
    OverlayStartupConfig c;
    c.exe_dir = exe_dir_from_argv(argv0.c_str());
    c.project_root = game.project_root;
    c.game_id = game.id;
    c.capture_history = rc.overlay_capture_history;
    c.capture_persist_dir = rc.overlay_capture_persist_dir;
    c.config_hash = DUREzavorV4::overlay_codegen_config_hash(game);
    c.native_block = rc.overlay_native_block;
    c.backend = rc.overlay_backend;
    // The child runs in the project root, so it is handed the file's absolute path.
    if (!game_toml.empty()) {
        // The configuration's own recorded path wins over the path passed in, which is only made
        // absolute as a fallback. With no file at all the flag stays false and the command later
        // names plain "game.toml".
        c.has_game_toml = true;
        c.game_toml = (!game.config_path.empty() ? game.config_path : absolute_or_same(game_toml)).string();
    }
    // A command that is present but empty counts as absent, so the choice falls through to the
    // bundled toolchain instead of arming an empty command. The tcc command below follows the same
    // rule.
    c.has_autocompile_cmd = rc.has_overlay_autocompile_cmd && !rc.overlay_autocompile_cmd.empty();
    c.autocompile_cmd = rc.overlay_autocompile_cmd;
    c.has_autocompile_cmd_tcc = rc.has_overlay_autocompile_cmd_tcc && !rc.overlay_autocompile_cmd_tcc.empty();
    c.autocompile_cmd_tcc = rc.overlay_autocompile_cmd_tcc;
    return c;
}

// ---- The capture store ----

namespace {

// The same two names serve as environment variables and as keys in the env files.
constexpr const char* kCapturesKey = "PSX_OVERLAY_CAPTURES";
constexpr const char* kCaptureRootKey = "PSX_OVERLAY_CAPTURE_ROOT";
constexpr const char* kStoreName = "overlay_captures.json";

// The base is the folder a relative setting is resolved against: the project root for values from
// the environment, the env file's own folder for values read from a file.
struct CaptureSettings {
    std::string captures;
    std::string root;
    fs::path base;
};

// Unset and empty give the same result, so setting a variable to nothing does not count as an
// override.
std::string env_value(const char* name)
{
    const char* v = host_env_text(name);
    return v != nullptr ? std::string(v) : std::string();
}

// KEY=VALUE lines; only the two capture keys count, a value in matching quotes loses them.
// Returns false when the file cannot be read.
bool read_env_file(const fs::path& file, CaptureSettings& settings)
{
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::string text = trim_copy(line);
        if (text.empty() || text[0] == '#')
            continue;
        // The split is at the first '=', so a value may itself contain one: "A=b=c" gives key "A"
        // and value "b=c".
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trim_copy(text.substr(0, eq));
        std::string value = trim_copy(text.substr(eq + 1));
        // The length test keeps a lone quote character from being taken as both the opening and
        // the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // A key repeated in the file takes its last value.
        if (key == kCapturesKey)
            settings.captures = value;
        else if (key == kCaptureRootKey)
            settings.root = value;
        else
            continue;
        // Reached only for a capture key, so a file without one leaves the base alone.
        settings.base = file.parent_path();
    }
    return true;
}

fs::path against(const fs::path& base, const std::string& setting)
{
    fs::path p(setting);
    return p.is_absolute() ? p : base / p;
}

} // namespace

// A direct store path wins over a root, and a root over the default beside the program. For
// example, /proj/.env with PSX_OVERLAY_CAPTURE_ROOT=caps and the game id G1 gives
// /proj/caps/G1/overlay_captures.json.
fs::path resolve_overlay_capture_path(const fs::path& project_root, const fs::path& exe_dir, const std::string& game_id)
{
    CaptureSettings s;
    s.captures = env_value(kCapturesKey);
    s.root = env_value(kCaptureRootKey);
    s.base = project_root;
    // The environment wins as a whole: with either variable set no file is read, not even for the
    // other key.
    if (s.captures.empty() && s.root.empty()) {
        // Only the project's own folder and the program's folder are trusted to hold
        // these files, never a folder above them.
        const fs::path candidates[] = {project_root / ".durezavor.env", project_root / ".env",
                                       exe_dir / ".durezavor.env"};
        for (const fs::path& file : candidates) {
            if (!read_env_file(file, s))
                continue;
            // The first file that supplies a non-empty setting ends the search, so settings from
            // two files are not combined.
            if (!s.captures.empty() || !s.root.empty())
                break;
        }
    }
    fs::path store;
    if (!s.captures.empty())
        store = against(s.base, s.captures);
    else if (!s.root.empty())
        store = against(s.base, s.root) / game_id / kStoreName;
    else
        store = exe_dir / kStoreName;

    const fs::path parent = store.parent_path();
    std::error_code ec;
    if (!parent.empty())
        fs::create_directories(parent, ec);
    // A store named without a folder skips the creation above and leaves the error code clear. On
    // failure the default beside the program is used instead of stopping start-up.
    if (ec) {
        psx_log_error("cannot create overlay capture store %s: %s", parent.string().c_str(), ec.message().c_str());
        return exe_dir / kStoreName;
    }
    // Normalising works on the text alone, without looking at the disk: /proj/a/../b becomes
    // /proj/b.
    return store.lexically_normal();
}

// ---- The toolchain and the command ----

OverlayToolchain overlay_toolchain_for(const fs::path& exe_dir)
{
    // Builds paths only; whether the interpreter exists is checked later. The output directory
    // lies beside the toolchain folder, and it is the same "cache" folder that
    // start_overlay_pipeline gives the loader.
    OverlayToolchain t;
    t.dir = exe_dir / "overlay_toolchain";
    t.python = t.dir / "python" / "python";
    t.script = t.dir / "compile_overlays.py";
    t.translator = t.dir / "durezavor-game";
    t.include = t.dir / "include";
    t.tcc = t.dir / "tcc" / "tcc";
    t.out_dir = exe_dir / "cache";
    return t;
}

namespace {

// The command's words; `value` marks the ones that hold a path or outside text.
struct CommandWord {
    std::string text;
    bool value;
};

// The one source of the command's words. Both the argument list and the command line are made from
// it, so their order and content cannot drift apart.
std::vector<CommandWord> autocompile_words(const std::string& tier, const AutocompileCommandInputs& in)
{
    const OverlayToolchain& t = in.toolchain;
    // Eight hexadecimal digits and the terminator. Leading zeros are kept, so 0x1A2B becomes
    // "00001a2b".
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08" PRIx32, in.config_hash);
    std::vector<CommandWord> words = {{t.python.string(), true},
                                      {t.script.string(), true},
                                      {"--captures", false},
                                      {in.captures.string(), true},
                                      {"--game-toml", false},
                                      {in.game_toml.empty() ? std::string("game.toml") : in.game_toml, true}};
    // The generator names the cache directory it writes after the game id and the
    // configuration hash, exactly as the loader looks for it.
    if (!in.game_id.empty()) {
        words.push_back({"--game-id", false});
        words.push_back({in.game_id, true});
    }
    words.insert(words.end(), {{"--config-hash", false},
                               {hash, false},
                               {"--tavrixiler", false},
                               {t.translator.string(), true},
                               {"--runtime-include", false},
                               {t.include.string(), true},
                               {"--out-dir", false},
                               {t.out_dir.string(), true}});
    if (in.cps)
        words.push_back({"--cps", false});
    words.push_back({"--compiler", false});
    words.push_back({tier, false});
    if (tier == "tcc") {
        words.push_back({"--tcc", false});
        words.push_back({t.tcc.string(), true});
    }
    return words;
}

} // namespace

// The words stay unquoted because each element is already one whole argument; added quotes would
// become part of the path.
std::vector<std::string> build_autocompile_argv(const std::string& tier, const AutocompileCommandInputs& in)
{
    std::vector<std::string> argv;
    for (const CommandWord& w : autocompile_words(tier, in))
        argv.push_back(w.text);
    return argv;
}

// Wraps the word in double quotes and puts a backslash before each quote and backslash inside it:
// a"b becomes "a\"b". An empty word gives "", so it still holds its place on the line.
std::string quote_command_word(const std::string& word)
{
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string build_autocompile_command(const std::string& tier, const AutocompileCommandInputs& in)
{
    std::string command;
    for (const CommandWord& w : autocompile_words(tier, in)) {
        if (!command.empty())
            command += ' ';
        // Flags and the tier stay bare; words marked as values are quoted, so a path with spaces
        // stays one word.
        command += w.value ? quote_command_word(w.text) : w.text;
    }
    return command;
}

// A configured command comes first, then the bundled toolchain, then an empty string, which leaves
// autocompile unarmed. Every backend other than tcc takes the gcc path, and the configured command
// of one tier is not used for the other.
std::string autocompile_command_for_backend(int backend, bool python_exists, const OverlayStartupConfig& config,
                                            const AutocompileCommandInputs& in)
{
    const std::string dir = in.toolchain.dir.string();
    if (backend == kOverlayBackendTcc) {
        if (config.has_autocompile_cmd_tcc)
            return config.autocompile_cmd_tcc;
        if (python_exists) {
            psx_log_info("tcc tier using bundled toolchain (%s)", dir.c_str());
            return build_autocompile_command("tcc", in);
        }
        psx_log_info("tcc tier active but no bundled toolchain at %s (overlay gaps -> interpreter)", dir.c_str());
        return {};
    }
    if (config.has_autocompile_cmd)
        return config.autocompile_cmd;
    if (python_exists) {
        psx_log_info("gcc tier using bundled toolchain (%s) with gcc from PATH", dir.c_str());
        return build_autocompile_command("gcc", in);
    }
    return {};
}

// ---- The pipeline's configuration ----

namespace {

int real_loader_native_block_add(uint32_t address)
{
    return overlay_loader_native_block_add(address);
}

int real_loader_init(const char* cache_dir, const char* game_id, uint32_t hash)
{
    return overlay_loader_init(cache_dir, game_id, hash);
}

} // namespace

const OverlayPipelineServices& overlay_pipeline_services()
{
    // The entries are matched by position, so they must keep the order in which
    // OverlayPipelineServices declares its members.
    static const OverlayPipelineServices real = {
        overlay_capture_set_path,        overlay_capture_set_enabled, overlay_capture_configure_history,
        real_loader_init,                real_loader_native_block_add, overlay_autocapture_set_enabled,
        autocompile_toolchain_available, overlay_backend_resolve,      autocompile_set_cache_paths,
        autocompile_configure,           overlay_backend_name,         code_provider_init,
    };
    return real;
}

// The order of steps matters: the store path is final before capture is enabled or the command is
// built, and the backend is resolved before its command is chosen. Throws when no store path is
// accepted or the interpreter cannot be inspected.
void start_overlay_pipeline(const OverlayStartupConfig& config, const OverlayPipelineServices& sv)
{
    // 1-3. The cache directory and the capture store.
    const fs::path& exe_dir = config.exe_dir;
    const std::string cache_dir = (exe_dir / "cache").string();
    fs::path store = resolve_overlay_capture_path(config.project_root, exe_dir, config.game_id);
    // Zero means the path was refused. The shorter default beside the program is then tried once,
    // and a second refusal ends the pipeline with an exception.
    if (sv.capture_set_path(store.string().c_str()) == 0) {
        store = exe_dir / kStoreName;
        if (sv.capture_set_path(store.string().c_str()) == 0)
            throw std::runtime_error("overlay capture path exceeds runtime limit");
    }
    // Taken after the fallback, so the log and the compile child both get the path that was
    // accepted.
    const std::string store_text = store.string();
    // 4.
    sv.capture_set_enabled(1);
    psx_log_info("additive overlay capture store = %s (+ .d history)", store_text.c_str());
    // 5-6. Durable history, with its immutable directory when one is configured.
    std::string persist;
    // The directory is passed on only once it exists. If it cannot be created, history stays
    // enabled and the service gets a null directory.
    if (config.capture_history && !config.capture_persist_dir.empty()) {
        const fs::path history = config.project_root / config.capture_persist_dir;
        std::error_code ec;
        fs::create_directories(history, ec);
        if (ec)
            psx_log_error("cannot create overlay capture history %s: %s", history.string().c_str(),
                          ec.message().c_str());
        else
            persist = history.string();
    }
    sv.capture_configure_history(config.capture_history ? 1 : 0, persist.empty() ? nullptr : persist.c_str(),
                                 config.game_id.c_str());
    // 7-9. The loader and its blocklist; no automatic capture until a command is armed.
    sv.loader_init(cache_dir.c_str(), config.game_id.c_str(), config.config_hash);
    for (uint32_t address : config.native_block)
        sv.loader_native_block_add(address);
    if (!config.native_block.empty())
        psx_log_info("overlay native blocklist seeded with %zu entr%s", config.native_block.size(),
                     config.native_block.size() == 1 ? "y" : "ies");
    sv.autocapture_set_enabled(0);
    // 10-13. The backend.
    const char* want = config.backend.empty() ? nullptr : config.backend.c_str();
    AutocompileCommandInputs in;
    in.toolchain = overlay_toolchain_for(exe_dir);
    in.captures = store;
    in.game_toml = config.has_game_toml ? config.game_toml : std::string();
    in.game_id = config.game_id;
    in.config_hash = config.config_hash;
    in.cps = g_psx_cps_mode != 0;
    std::error_code ec;
    // A missing interpreter is an ordinary answer even when it comes with an error code. Other
    // errors, such as a denied permission, throw.
    const fs::file_status python = fs::status(in.toolchain.python, ec);
    if (ec && python.type() != fs::file_type::not_found)
        throw fs::filesystem_error("cannot inspect the overlay toolchain interpreter", in.toolchain.python, ec);
    const bool python_exists = fs::exists(python);
    // The toolchain probe runs only when there is a gcc command or an interpreter to use it with.
    // A configured tcc command does not count here.
    const int gcc_ok = (config.has_autocompile_cmd || python_exists) && sv.toolchain_available() ? 1 : 0;
    const int backend = sv.backend_resolve(want, gcc_ok);
    // 14-17. The command.
    std::string command = autocompile_command_for_backend(backend, python_exists, config, in);
    const std::string from_env = env_value("PSX_OVERLAY_AUTOCOMPILE_CMD");
    if (!from_env.empty()) {
        // Replaces whatever the backend chose, even an empty command, and is passed on unchanged.
        // The off switch tested next still wins over it.
        command = from_env;
        psx_log_info("overlay autocompile command overridden by environment");
    }
    if (host_env_flag("PSX_OVERLAY_AUTOCOMPILE_OFF")) {
        psx_log_info("overlay autocompile disabled by environment");
    } else if (!command.empty()) {
        // 18-20. Armed: the compile child learns both locations.
        sv.set_cache_paths(cache_dir.c_str(), store_text.c_str());
        std::string cwd = config.project_root.string();
        const std::string cwd_env = env_value("PSX_OVERLAY_AUTOCOMPILE_CWD");
        if (!cwd_env.empty())
            cwd = cwd_env;
        // A command the service refuses (it says why) leaves automatic capture off.
        if (sv.autocompile_configure(command.c_str(), cwd.c_str()) != 0) {
            // Automatic capture goes on only after the command is accepted, since the captures
            // exist to feed that command.
            sv.autocapture_set_enabled(1);
            psx_log_info("overlay autocompile enabled (%s); cache=%s; captures=%s", sv.backend_name(backend),
                         cache_dir.c_str(), store_text.c_str());
        }
    }
    // 21.
    sv.code_provider_init(want, gcc_ok);
}

// ---- The worker ----

namespace {

// Joined at the latest when the process ends: a worker is never left running.
struct Worker {
    std::thread thread;
    // Written by the worker and read by the caller only after the join, which orders the two
    // accesses without a lock.
    std::exception_ptr error;
    // A copy, so the caller's configuration may go away while the thread is still reading.
    OverlayStartupConfig config;
    // Stays true after the join, so the pipeline starts at most once per process.
    bool started = false;
    ~Worker()
    {
        // Destroying a thread that is still joinable would terminate the process.
        if (thread.joinable())
            thread.join();
    }
};

Worker& worker()
{
    static Worker w;
    return w;
}

} // namespace

void overlay_worker_start(const OverlayStartupConfig& config)
{
    Worker& w = worker();
    if (w.started)
        return;
    w.started = true;
    w.error = nullptr;
    w.config = config;
    w.thread = std::thread([&w] {
        try {
            start_overlay_pipeline(w.config);
        } catch (...) {
            // An exception leaving the thread function would terminate the process, so it is
            // stored for overlay_worker_join.
            w.error = std::current_exception();
        }
    });
}

bool overlay_worker_running()
{
    // True from the start until the join, also when the thread's work has already finished.
    return worker().thread.joinable();
}

// Blocks until the worker ends. Returns true when it succeeded or was never started, and leaves
// the error text untouched in that case.
bool overlay_worker_join(std::string& error)
{
    Worker& w = worker();
    if (w.thread.joinable())
        w.thread.join();
    if (!w.error)
        return true;
    try {
        std::rethrow_exception(w.error);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown failure";
    }
    // A failure is reported once; a further call returns true.
    w.error = nullptr;
    return false;
}

void overlay_pipeline_stop_threads()
{
    autocompile_shutdown();
    overlay_autocapture_shutdown();
    overlay_capture_wait_pending();
}

void overlay_pipeline_stop()
{
    // The JSON is written last, after the shutdown calls and the wait for pending captures.
    overlay_pipeline_stop_threads();
    overlay_capture_write_json();
}
