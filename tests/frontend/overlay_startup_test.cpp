// The overlay pipeline's start-up: the capture store's location from the environment and
// the project env files (laid out in temporary trees), the toolchain tiers and the exact
// argument vector of the generator's command (also as a child process sees it), and the
// order in which the pipeline's services are configured, against a recording table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontend/overlay_startup.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/guest_code/overlay_backend.h"
#include "runtime/platform/host_process.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::read_text;
using frontend_test::ScopedEnv;
using frontend_test::write_text;

namespace {

// Every variable the start-up reads, unset for the test's lifetime.
struct CleanOverlayEnv {
    ScopedEnv env{{"PSX_OVERLAY_CAPTURES", nullptr},         {"PSX_OVERLAY_CAPTURE_ROOT", nullptr},
                  {"PSX_OVERLAY_AUTOCOMPILE_CMD", nullptr},  {"PSX_OVERLAY_AUTOCOMPILE_OFF", nullptr},
                  {"PSX_OVERLAY_AUTOCOMPILE_CWD", nullptr},  {"PSX_OVERLAY_BACKEND", nullptr}};
};

// root and exe are separate branches of one temporary folder, so a resolved path shows which of
// them it was based on. exe lies two levels down to leave a parent folder for a file that must not
// be read. tmp is declared first because the other two are initialised from it.
struct Tree {
    test_support::TempDir tmp;
    fs::path root = tmp / "project";  // R
    fs::path exe = tmp / "install/bin";  // E
    Tree()
    {
        fs::create_directories(root);
        fs::create_directories(exe);
    }
};

fs::path resolve_quiet(const Tree& t, const std::string& game_id, std::string* err = nullptr)
{
    testing::internal::CaptureStderr();
    fs::path p = resolve_overlay_capture_path(t.root, t.exe, game_id);
    std::string e = testing::internal::GetCapturedStderr();
    if (err != nullptr)
        *err = e;
    return p;
}

} // namespace

TEST(OverlayCaptureStore, EnvironmentThenProjectFilesThenBesideTheProgram)
{
    CleanOverlayEnv clean;
    // The first source with a non-empty value wins: the captures variable, the root variable, then
    // .durezavor.env and .env in the project and .durezavor.env beside the program. Captures names
    // the store itself; a root gets the game id and overlay_captures.json appended, so roots with
    // game G gives roots/G/overlay_captures.json. Environment values are relative to the project,
    // file values to the file's own folder.
    struct Case {
        const char* name;
        const char* env_captures;  // null: unset
        const char* env_root;
        const char* root_durezavor_env;  // null: no file
        const char* root_env;
        const char* exe_durezavor_env;
        const char* exe_env;               // a .env beside the program: never read
        const char* parent_durezavor_env;  // beside E's parent: never read
        const char* game_id;
        const char* want;  // relative to the tree; R and E spelled out
    } cases[] = {
        {"default", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "G", "E/overlay_captures.json"},
        {"environment root wins over a file's captures", nullptr, "roots", "PSX_OVERLAY_CAPTURES=file.json\n", nullptr, nullptr, nullptr, nullptr, "G", "R/roots/G/overlay_captures.json"},
        {"empty environment value searches the files", "", nullptr, "PSX_OVERLAY_CAPTURES=f.json\n", nullptr, nullptr, nullptr, nullptr, "G", "R/f.json"},
        {"an empty value in the first file does not decide", nullptr, nullptr, "PSX_OVERLAY_CAPTURES=\n", "PSX_OVERLAY_CAPTURE_ROOT=r2\n", nullptr, nullptr, nullptr, "G", "R/r2/G/overlay_captures.json"},
        {"one file with both keys: captures", nullptr, nullptr, "PSX_OVERLAY_CAPTURE_ROOT=r\nPSX_OVERLAY_CAPTURES=both.json\n", nullptr, nullptr, nullptr, nullptr, "G", "R/both.json"},
        {"the first deciding file stops the scan", nullptr, nullptr, "PSX_OVERLAY_CAPTURES=first.json\n", "PSX_OVERLAY_CAPTURES=second.json\n", nullptr, nullptr, nullptr, "G", "R/first.json"},
        {"later line wins", nullptr, nullptr, "PSX_OVERLAY_CAPTURES=a.json\nPSX_OVERLAY_CAPTURES=b.json\n", nullptr, nullptr, nullptr, nullptr, "G", "R/b.json"},
        {"single quotes keep the blank", nullptr, nullptr, "PSX_OVERLAY_CAPTURES='two words.json'\n", nullptr, nullptr, nullptr, nullptr, "G", "R/two words.json"},
        {"a lone quote is a value", nullptr, nullptr, "PSX_OVERLAY_CAPTURES=\"\n", nullptr, nullptr, nullptr, nullptr, "G", "R/\""},
        {"different quotes stay", nullptr, nullptr, "PSX_OVERLAY_CAPTURES=\"odd.json'\n", nullptr, nullptr, nullptr, nullptr, "G", "R/\"odd.json'"},
        {"comments, blank lines, no '=' and other keys skipped; CR trimmed", nullptr, nullptr, "# PSX_OVERLAY_CAPTURES=no.json\n\n  \r\nPSX_OVERLAY_CAPTURES\nexport PSX_OVERLAY_CAPTURES=no2.json\n"
         "psx_overlay_captures=no3.json\n  PSX_OVERLAY_CAPTURES =  yes.json # kept \r\n", nullptr, nullptr, nullptr, nullptr, "G", "R/yes.json # kept"},
        {"a byte-order mark hides the key", nullptr, nullptr, "\xEF\xBB\xBFPSX_OVERLAY_CAPTURES=bom.json\n", nullptr, nullptr, nullptr, nullptr, "G", "E/overlay_captures.json"},
        {"a .env beside the program is not read", nullptr, nullptr, nullptr, nullptr, nullptr, "PSX_OVERLAY_CAPTURES=beside.json\n", nullptr, "G", "E/overlay_captures.json"},
        {"beside the program, relative to it", nullptr, nullptr, nullptr, nullptr, "PSX_OVERLAY_CAPTURE_ROOT=caps\n", nullptr, nullptr, "G", "E/caps/G/overlay_captures.json"},
        {"a folder above the program is never read", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "PSX_OVERLAY_CAPTURES=/tmp/elsewhere.json\n", "G", "E/overlay_captures.json"},
        {"no game id: the root's own store", nullptr, "roots", nullptr, nullptr, nullptr, nullptr, nullptr, "", "R/roots/overlay_captures.json"},
        {"dot segments removed", nullptr, nullptr, "PSX_OVERLAY_CAPTURES=a/./b/../c.json\n", nullptr, nullptr, nullptr, nullptr, "G", "R/a/c.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        // Set inside the loop, so the variables go back to the state left by clean at the end of
        // each row.
        ScopedEnv env{{"PSX_OVERLAY_CAPTURES", c.env_captures}, {"PSX_OVERLAY_CAPTURE_ROOT", c.env_root}};
        if (c.root_durezavor_env)
            write_text(t.root / ".durezavor.env", c.root_durezavor_env);
        if (c.root_env)
            write_text(t.root / ".env", c.root_env);
        if (c.exe_durezavor_env)
            write_text(t.exe / ".durezavor.env", c.exe_durezavor_env);
        if (c.parent_durezavor_env)
            write_text(t.exe.parent_path() / ".durezavor.env", c.parent_durezavor_env);
        // A .env beside the program is not one of the files.
        if (c.exe_env)
            write_text(t.exe / ".env", c.exe_env);
        std::string want = c.want;
        // rfind with position 0 is a prefix test: R/f.json becomes f.json under this row's project
        // folder, and E/ stands for the program's folder in the same way.
        if (want.rfind("R/", 0) == 0)
            want = (t.root / want.substr(2)).string();
        else if (want.rfind("E/", 0) == 0)
            want = (t.exe / want.substr(2)).string();
        fs::path got = resolve_quiet(t, c.game_id);
        EXPECT_EQ(got.string(), want);
        // Resolving also makes the store's folder, even a nested one such as roots/G.
        EXPECT_TRUE(fs::is_directory(got.parent_path())) << got;
    }
    // An absolute environment value is taken as it is.
    Tree t;
    const fs::path absolute = t.tmp / "elsewhere/store.json";
    // The root variable is set too, to show that it loses to the captures variable.
    ScopedEnv env{{"PSX_OVERLAY_CAPTURES", absolute.c_str()}, {"PSX_OVERLAY_CAPTURE_ROOT", "roots"}};
    EXPECT_EQ(resolve_quiet(t, "G"), absolute);
}

TEST(OverlayCaptureStore, AnUncreatableDirectoryFallsBackBesideTheProgram)
{
    CleanOverlayEnv clean;
    Tree t;
    // An ordinary file named blocker makes the creation of blocker/sub fail whatever rights the
    // test runs with, which a folder without write permission would not do for a superuser.
    write_text(t.root / "blocker", "a file where a folder would go");
    write_text(t.root / ".durezavor.env", "PSX_OVERLAY_CAPTURES=blocker/sub/c.json\n");
    std::string err;
    fs::path got = resolve_quiet(t, "G", &err);
    EXPECT_EQ(got, t.exe / "overlay_captures.json");
    EXPECT_NE(err.find("durezavor: cannot create overlay capture store " + (t.root / "blocker/sub").string() + ": "),
              std::string::npos)
        << err;
}

namespace {

// The paths need not exist, as the vector and the command are put together from text. The hash
// begins with zeros to show that it is written with all eight digits, as 00c0ffee.
AutocompileCommandInputs inputs_in(const fs::path& exe)
{
    AutocompileCommandInputs in;
    in.toolchain = overlay_toolchain_for(exe);
    in.captures = exe / "overlay_captures.json";
    in.game_toml = "/p/game.toml";
    in.game_id = "SLUS-01234";
    in.config_hash = 0x00c0ffee;
    in.cps = true;
    return in;
}

} // namespace

TEST(AutocompileCommand, TheExactVectorForEachTier)
{
    const fs::path e = "/opt/dz";
    AutocompileCommandInputs in = inputs_in(e);
    const std::vector<std::string> gcc = {"/opt/dz/overlay_toolchain/python/python",
                                          "/opt/dz/overlay_toolchain/compile_overlays.py",
                                          "--captures", "/opt/dz/overlay_captures.json",
                                          "--game-toml", "/p/game.toml",
                                          "--game-id", "SLUS-01234",
                                          "--config-hash", "00c0ffee",
                                          "--tavrixiler", "/opt/dz/overlay_toolchain/durezavor-game",
                                          "--runtime-include", "/opt/dz/overlay_toolchain/include",
                                          "--out-dir", "/opt/dz/cache",
                                          "--cps", "--compiler", "gcc"};
    EXPECT_EQ(build_autocompile_argv("gcc", in), gcc);
    std::vector<std::string> tcc = gcc;
    // The tcc vector differs only at its end: the last word, the compiler's name, changes, and the
    // path of the bundled tcc follows.
    tcc.back() = "tcc";
    tcc.push_back("--tcc");
    tcc.push_back("/opt/dz/overlay_toolchain/tcc/tcc");
    EXPECT_EQ(build_autocompile_argv("tcc", in), tcc);
    // In the one-line form paths and ids are quoted, while option names, the hash and the
    // compiler's name stand bare.
    EXPECT_EQ(build_autocompile_command("gcc", in),
              "\"/opt/dz/overlay_toolchain/python/python\" \"/opt/dz/overlay_toolchain/compile_overlays.py\" "
              "--captures \"/opt/dz/overlay_captures.json\" --game-toml \"/p/game.toml\" --game-id \"SLUS-01234\" "
              "--config-hash 00c0ffee --tavrixiler \"/opt/dz/overlay_toolchain/durezavor-game\" --runtime-include "
              "\"/opt/dz/overlay_toolchain/include\" --out-dir \"/opt/dz/cache\" --cps --compiler gcc");

    // Without translated code, no game.toml and no game id.
    in.cps = false;
    // An empty game.toml path falls back to the plain name game.toml, while an empty game id
    // removes the option together with its value.
    in.game_toml.clear();
    in.game_id.clear();
    std::vector<std::string> bare = build_autocompile_argv("gcc", in);
    std::vector<std::string> want = gcc;
    // Positions 6 and 7 hold --game-id and its value. Removing them leaves index 5, the game.toml
    // path, where it was; --cps is third from the end, before --compiler gcc.
    want.erase(want.begin() + 6, want.begin() + 8);  // --game-id
    want[5] = "game.toml";
    want.erase(want.end() - 3);  // --cps
    EXPECT_EQ(bare, want);
    EXPECT_NE(build_autocompile_command("gcc", in).find("--out-dir \"/opt/dz/cache\" --compiler gcc"),
              std::string::npos);
}

// The command travels as one line and is split into words again, so text from outside has to
// survive the round trip. A trailing backslash could swallow the closing quote, blanks could split
// a word and --game-id could pass for an option. The tcc tier is used because it carries one path
// more.
TEST(AutocompileCommand, OutsideTextSplitsBackWordForWord)
{
    const char* hostile[] = {"/tmp/a \"quoted\" dir", "/tmp/$HOME/`id`/$(rm -rf x)", "/tmp/back\\slash\\",
                             "/tmp/it's; echo pwned > /tmp/x", "/tmp/--compiler tcc", "/tmp/tab\there", "--game-id"};
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        AutocompileCommandInputs in = inputs_in(fs::path(text));
        in.game_toml = text;
        in.game_id = text;
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(host_split_command_line(build_autocompile_command("tcc", in), &words, &error)) << error;
        EXPECT_EQ(words, build_autocompile_argv("tcc", in));
    }
}

// The words reach the child as they are: a python script in a toolchain folder whose path
// is full of shell syntax writes the arguments it received.
TEST(AutocompileCommand, AChildReceivesTheVectorUnchanged)
{
    std::string python = host_find_program("python3", std::getenv("PATH"));
    if (python.empty())
        GTEST_SKIP() << "python3 is not on the PATH";
    test_support::TempDir tmp;
    const fs::path exe = tmp / "dir with \"quotes\" $USER `true` 'single'";
    AutocompileCommandInputs in = inputs_in(exe);
    in.game_toml = (exe / "game.toml").string();
    fs::create_directories(in.toolchain.python.parent_path());
    // The command names the python of the toolchain folder, so a link to the real interpreter is
    // put at that path. Making its parent folder just before also made the folder that takes the
    // script.
    fs::create_symlink(python, in.toolchain.python);
    // sys.argv[0] is the script's own path, so the result lands beside it under a name the test
    // can form again.
    write_text(in.toolchain.script,
               "import json, sys\nopen(sys.argv[0] + '.argv', 'w').write(json.dumps(sys.argv[1:]))\n");
    std::vector<std::string> words;
    // If a shell took part in running these words, $USER and the backquoted word in the path would
    // be expanded and the comparison at the end would fail.
    ASSERT_TRUE(host_split_command_line(build_autocompile_command("gcc", in), &words, nullptr));
    HostProcessSpec spec;
    spec.argv = words;
    spec.env = host_environment_with({});
    HostProcess child;
    std::string error;
    ASSERT_TRUE(child.start(spec, &error)) << error;
    char buffer[256];
    // The output is read to its end before the wait; a child that fills the pipe while nobody
    // reads would block and not exit.
    while (child.read_output(buffer, sizeof buffer) > 0) {
    }
    EXPECT_EQ(child.wait(), 0);
    std::string json = "[";
    std::vector<std::string> want = build_autocompile_argv("gcc", in);
    // Starts at 2 because the interpreter and the script are not in sys.argv[1:]. The text follows
    // json.dumps: a comma and a blank between items, and a backslash before each quote or
    // backslash.
    for (size_t i = 2; i < want.size(); ++i) {
        std::string escaped;
        for (char c : want[i]) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        json += (i > 2 ? ", \"" : "\"") + escaped + "\"";
    }
    json += "]";
    EXPECT_EQ(read_text(in.toolchain.script.string() + ".argv"), json);
}

// A configured command of the tier comes before the bundled toolchain, which counts only with its
// python; with neither, the tier has no command. In that case the tcc tier prints a line, while
// the gcc tier stays silent.
TEST(AutocompileCommand, TierTable)
{
    const fs::path e = "/opt/dz";
    AutocompileCommandInputs in = inputs_in(e);
    const std::string dir = "/opt/dz/overlay_toolchain";
    struct Case {
        int backend;
        bool gcc_cmd, tcc_cmd, python;
        // GCC and TCC are the configured texts; the two BUILT names stand for the command built
        // from the bundled toolchain, and an empty string for no command.
        std::string want;  // "GCC", "TCC", "BUILT-gcc", "BUILT-tcc" or ""
        std::string line;
    } cases[] = {
        {kOverlayBackendTcc, false, true, false, "TCC", ""},
        {kOverlayBackendTcc, true, true, true, "TCC", ""},
        {kOverlayBackendTcc, false, false, true, "BUILT-tcc", "durezavor: tcc tier using bundled toolchain (" + dir + ")\n"},
        // The gcc command is never used for the tcc tier.
        {kOverlayBackendTcc, true, false, false, "",
         "durezavor: tcc tier active but no bundled toolchain at " + dir + " (overlay gaps -> interpreter)\n"},
        {kOverlayBackendGcc, true, true, false, "GCC", ""},
        {kOverlayBackendGcc, false, true, true, "BUILT-gcc",
         "durezavor: gcc tier using bundled toolchain (" + dir + ") with gcc from PATH\n"},
        {kOverlayBackendGcc, false, true, false, "", ""},
    };
    for (const Case& c : cases) {
        // Packs the row into one number for the failure message: backend 1 with no gcc command but
        // a tcc command and python shows as 1011.
        SCOPED_TRACE(c.backend * 1000 + c.gcc_cmd * 100 + c.tcc_cmd * 10 + c.python);
        OverlayStartupConfig cfg;
        // The texts are filled in for every row, so an unset flag has to keep its text from being
        // used.
        cfg.has_autocompile_cmd = c.gcc_cmd;
        cfg.autocompile_cmd = "GCC";
        cfg.has_autocompile_cmd_tcc = c.tcc_cmd;
        cfg.autocompile_cmd_tcc = "TCC";
        testing::internal::CaptureStdout();
        std::string got = autocompile_command_for_backend(c.backend, c.python, cfg, in);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        if (c.want == "BUILT-gcc")
            EXPECT_EQ(got, build_autocompile_command("gcc", in));
        else if (c.want == "BUILT-tcc")
            EXPECT_EQ(got, build_autocompile_command("tcc", in));
        else
            EXPECT_EQ(got, c.want);
    }
}

// ---- The order of the services at start-up ----

namespace {

// Each service appends its name and arguments to calls, so one comparison checks both the order
// and the values. The unnamed namespace keeps this Fake apart from a type of the same name in
// another source file.
struct Fake {
    static inline std::vector<std::string> calls;
    static inline std::deque<int> set_path_answers;  // empty: accept
    static inline bool gcc_on_path = false;
    static inline int backend = kOverlayBackendGcc;
    static inline int configure_answer = 1;
};

// A null argument is a value of its own here, as for a history without a folder, and a std::string
// cannot be made from a null pointer.
std::string text_or_null(const char* s)
{
    return s != nullptr ? std::string(s) : std::string("null");
}

// Takes one answer for each call, so {0, 1} refuses the first path and accepts the second; once
// the list is used up every path is accepted.
int fake_set_path(const char* p)
{
    Fake::calls.push_back("capture_set_path " + text_or_null(p));
    if (Fake::set_path_answers.empty())
        return 1;
    int a = Fake::set_path_answers.front();
    Fake::set_path_answers.pop_front();
    return a;
}
void fake_capture_enabled(int on)
{
    Fake::calls.push_back("capture_set_enabled " + std::to_string(on));
}
void fake_history(int on, const char* dir, const char* id)
{
    Fake::calls.push_back("capture_configure_history " + std::to_string(on) + " " + text_or_null(dir) + " " +
                          text_or_null(id));
}
int fake_loader_init(const char* cache, const char* id, uint32_t hash)
{
    char h[16];
    std::snprintf(h, sizeof h, "%08x", hash);
    Fake::calls.push_back("loader_init " + text_or_null(cache) + " " + text_or_null(id) + " " + h);
    return 1;
}
int fake_block(uint32_t a)
{
    char h[16];
    std::snprintf(h, sizeof h, "%08x", a);
    Fake::calls.push_back(std::string("native_block_add ") + h);
    return 1;
}
void fake_autocapture(int on)
{
    Fake::calls.push_back("autocapture_set_enabled " + std::to_string(on));
}
// Logged like the others, so a test can see whether the question was asked at all, not just what
// came of it.
bool fake_toolchain()
{
    Fake::calls.push_back("toolchain_available");
    return Fake::gcc_on_path;
}
int fake_resolve(const char* want, int gcc_ok)
{
    Fake::calls.push_back("backend_resolve " + text_or_null(want) + " " + std::to_string(gcc_ok));
    return Fake::backend;
}
int fake_cache_paths(const char* cache, const char* captures)
{
    Fake::calls.push_back("set_cache_paths " + text_or_null(cache) + " " + text_or_null(captures));
    return 1;
}
int fake_configure(const char* cmd, const char* cwd)
{
    Fake::calls.push_back("autocompile_configure " + text_or_null(cmd) + " | " + text_or_null(cwd));
    return Fake::configure_answer;
}
const char* fake_backend_name(int b)
{
    Fake::calls.push_back("backend_name " + std::to_string(b));
    return b == kOverlayBackendTcc ? "tcc" : "gcc";
}
void fake_provider(const char* want, int gcc_ok)
{
    Fake::calls.push_back("code_provider_init " + text_or_null(want) + " " + std::to_string(gcc_ok));
}

// Filled by position in the order of the members of OverlayPipelineServices. fake_capture_enabled
// and fake_autocapture share the type void(int), so a swap would compile and show only in the
// logged calls.
const OverlayPipelineServices kFake = {fake_set_path,   fake_capture_enabled, fake_history,     fake_loader_init,
                                       fake_block,      fake_autocapture,     fake_toolchain,   fake_resolve,
                                       fake_cache_paths, fake_configure,      fake_backend_name, fake_provider};

// Starts the pipeline with cfg against the recording table. The overlay variables are unset while
// a test runs, and the project and the program have a temporary folder each, so the defaults apply
// until a test changes them.
class OverlayStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fake::calls.clear();
        Fake::set_path_answers.clear();
        Fake::gcc_on_path = false;
        Fake::backend = kOverlayBackendGcc;
        Fake::configure_answer = 1;
        cfg.exe_dir = t.exe;
        cfg.project_root = t.root;
        cfg.game_id = "SLUS-01234";
        cfg.config_hash = 0xdeadbeef;
    }

    // Runs the start-up; standard output and error are kept.
    void run()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The exception is kept as text so that the captures below are ended in any case; gtest
        // allows one capture of a stream at a time, and the next run() would otherwise stop the
        // program. failure is not cleared here and keeps its text over later runs.
        try {
            start_overlay_pipeline(cfg, kFake);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        std::fflush(stdout);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }

    std::string store() const { return (t.exe / "overlay_captures.json").string(); }
    std::string cache() const { return (t.exe / "cache").string(); }

    CleanOverlayEnv clean;
    Tree t;
    OverlayStartupConfig cfg;
    std::string out, err, failure;
};

} // namespace

TEST_F(OverlayStartup, WithoutACommandTheProviderStillComesLastAndThePathIsNotSearched)
{
    Fake::gcc_on_path = true;  // never asked: no command configured, no toolchain
    Fake::backend = kOverlayBackendTcc;
    run();
    // gcc_on_path is true, yet both the resolver and the provider get 0, because the search is
    // skipped when there is neither a command nor a toolchain to use it. set_cache_paths and
    // autocompile_configure are absent too, and auto-capture stays off.
    const std::vector<std::string> want = {
        "capture_set_path " + store(),
        "capture_set_enabled 1",
        "capture_configure_history 0 null SLUS-01234",
        "loader_init " + cache() + " SLUS-01234 deadbeef",
        "autocapture_set_enabled 0",
        "backend_resolve null 0",
        "code_provider_init null 0",
    };
    EXPECT_EQ(Fake::calls, want);
    EXPECT_EQ(out, "durezavor: additive overlay capture store = " + store() +
                       " (+ .d history)\ndurezavor: tcc tier active but no bundled toolchain at " +
                       (t.exe / "overlay_toolchain").string() + " (overlay gaps -> interpreter)\n");
    EXPECT_EQ(failure, "");
}

TEST_F(OverlayStartup, AConfiguredCommandIsArmedInOrder)
{
    Fake::gcc_on_path = true;
    cfg.backend = "gcc";
    cfg.capture_history = true;
    // Relative, so it is taken from the project folder; the start-up also creates it.
    cfg.capture_persist_dir = "captures/history";
    cfg.native_block = {0x80100000};
    cfg.has_autocompile_cmd = true;
    cfg.autocompile_cmd = "tools/gen --fast";
    run();
    const std::string history = (t.root / "captures/history").string();
    // Auto-capture is switched off first and on again only after the cache paths are set and the
    // command is accepted, so it is not on while there is no command to run. The provider comes
    // last, with the backend settled.
    const std::vector<std::string> want = {
        "capture_set_path " + store(),
        "capture_set_enabled 1",
        "capture_configure_history 1 " + history + " SLUS-01234",
        "loader_init " + cache() + " SLUS-01234 deadbeef",
        "native_block_add 80100000",
        "autocapture_set_enabled 0",
        "toolchain_available",
        "backend_resolve gcc 1",
        "set_cache_paths " + cache() + " " + store(),
        "autocompile_configure tools/gen --fast | " + t.root.string(),
        "autocapture_set_enabled 1",
        "backend_name 1",
        "code_provider_init gcc 1",
    };
    EXPECT_EQ(Fake::calls, want);
    EXPECT_TRUE(fs::is_directory(history));
    EXPECT_NE(out.find("durezavor: overlay native blocklist seeded with 1 entry\n"), std::string::npos) << out;
    EXPECT_NE(out.find("durezavor: overlay autocompile enabled (gcc); cache=" + cache() + "; captures=" + store() +
                       "\n"),
              std::string::npos)
        << out;
}

TEST_F(OverlayStartup, TheBundledToolchainsCommandAndTheEnvironmentsWorkingDirectory)
{
    fs::create_directories(t.exe / "overlay_toolchain/python/python");  // a folder counts too
    Fake::gcc_on_path = true;
    cfg.has_game_toml = true;
    cfg.game_toml = (t.root / "game.toml").string();
    ScopedEnv env{{"PSX_OVERLAY_AUTOCOMPILE_CWD", "/work/elsewhere"}};
    run();
    AutocompileCommandInputs in;
    in.toolchain = overlay_toolchain_for(t.exe);
    in.captures = store();
    in.game_toml = cfg.game_toml;
    in.game_id = cfg.game_id;
    in.config_hash = cfg.config_hash;
    // Taken from the linked program's own setting, so the expected command holds for either value.
    in.cps = g_psx_cps_mode != 0;
    // An armed start without blocklist entries makes five calls before toolchain_available, then
    // come the resolver, the cache paths, the command, auto-capture on, the backend's name and the
    // provider. The checks below pick their entries by these positions.
    ASSERT_EQ(Fake::calls.size(), 12u);
    EXPECT_EQ(Fake::calls[5], "toolchain_available");
    EXPECT_EQ(Fake::calls[6], "backend_resolve null 1");
    EXPECT_EQ(Fake::calls[8], "autocompile_configure " + build_autocompile_command("gcc", in) + " | /work/elsewhere");
    EXPECT_NE(out.find("gcc tier using bundled toolchain"), std::string::npos) << out;
}

TEST_F(OverlayStartup, EnvironmentOverridesAndSwitches)
{
    // A non-empty command from the environment is used, and an empty one is ignored. The off
    // switch is set by 1 but not by 0 or an empty value, and it does not suppress the override's
    // message: the second row prints both lines and still configures nothing.
    struct Case {
        const char* cmd;
        const char* off;
        bool configured;       // autocompile_configure called
        bool overridden_line;  // "overridden by environment"
        bool disabled_line;
    } cases[] = {
        {"my-gen --x", nullptr, true, true, false},
        {"my-gen --x", "1", false, true, true},
        {"", nullptr, false, false, false},  // empty: ignored, and no configured command either
        {nullptr, "1", false, false, true},  // disabled even without a command
        {"my-gen", "0", true, true, false},
        {"my-gen", "", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cmd ? c.cmd : "(unset)") + " / " + (c.off ? c.off : "(unset)"));
        Fake::calls.clear();
        Fake::backend = kOverlayBackendTcc;  // the tcc tier yields no command here
        ScopedEnv env{{"PSX_OVERLAY_AUTOCOMPILE_CMD", c.cmd}, {"PSX_OVERLAY_AUTOCOMPILE_OFF", c.off}};
        run();
        bool configured = false;
        for (const std::string& call : Fake::calls)
            if (call.rfind("autocompile_configure ", 0) == 0) {
                configured = true;
                EXPECT_EQ(call, std::string("autocompile_configure ") + c.cmd + " | " + t.root.string());
            }
        EXPECT_EQ(configured, c.configured);
        EXPECT_EQ(out.find("overlay autocompile command overridden by environment") != std::string::npos,
                  c.overridden_line);
        EXPECT_EQ(out.find("overlay autocompile disabled by environment") != std::string::npos, c.disabled_line);
        // With the environment's command the line names the resolved backend.
        EXPECT_EQ(out.find("overlay autocompile enabled (tcc)") != std::string::npos, c.configured);
        // The provider is started in every row, even with compiling disabled; its 0 is the gcc
        // answer, as gcc_on_path is false.
        EXPECT_EQ(Fake::calls.back(), "code_provider_init null 0");
    }
}

TEST_F(OverlayStartup, CaptureStoreRefusedOnceThenTwice)
{
    write_text(t.root / ".durezavor.env", "PSX_OVERLAY_CAPTURES=long/c.json\n");
    // The path from the env file is refused and the one beside the program is then accepted; the
    // accepted one is reported.
    Fake::set_path_answers = {0, 1};
    run();
    ASSERT_GE(Fake::calls.size(), 2u);
    EXPECT_EQ(Fake::calls[0], "capture_set_path " + (t.root / "long/c.json").string());
    EXPECT_EQ(Fake::calls[1], "capture_set_path " + store());
    EXPECT_NE(out.find("capture store = " + store()), std::string::npos);
    EXPECT_EQ(failure, "");

    Fake::calls.clear();
    // With the fallback refused too, the start-up throws. Two calls and no output show that it
    // stops before capture is enabled or the loader is started.
    Fake::set_path_answers = {0, 0};
    run();
    EXPECT_EQ(failure, "overlay capture path exceeds runtime limit");
    EXPECT_EQ(Fake::calls.size(), 2u);  // nothing is enabled
    EXPECT_EQ(out, "");
}

TEST_F(OverlayStartup, BlocklistCountsAsConfiguredAndARefusedCommandIsNotReportedEnabled)
{
    // i % 60 repeats the first five addresses for i = 60 to 64, so the 65 entries hold 60
    // different addresses. Each entry is passed on and counted as it stands.
    for (uint32_t i = 0; i < 65; ++i)
        cfg.native_block.push_back(0x80100000 + (i % 60) * 4);  // duplicates count too
    cfg.has_autocompile_cmd = true;
    cfg.autocompile_cmd = "gen \"unterminated";
    Fake::gcc_on_path = true;
    // The service refuses the command. Auto-capture then stays off and no enabled line is printed,
    // but the provider still starts.
    Fake::configure_answer = 0;
    run();
    int adds = 0;
    for (const std::string& call : Fake::calls)
        adds += call.rfind("native_block_add ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(adds, 65);
    EXPECT_NE(out.find("seeded with 65 entries\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("overlay autocompile enabled"), std::string::npos) << out;
    for (const std::string& call : Fake::calls)
        EXPECT_NE(call, "autocapture_set_enabled 1");
    EXPECT_EQ(Fake::calls.back(), "code_provider_init null 1");
}

TEST_F(OverlayStartup, AHistoryFolderThatCannotBeMadeLeavesHistoryOnWithoutIt)
{
    // A file named hist blocks the folder hist/sub. The message goes to the error stream and the
    // start-up goes on, with history configured as 1 and a null folder.
    write_text(t.root / "hist", "a file");
    cfg.capture_history = true;
    cfg.capture_persist_dir = "hist/sub";
    run();
    EXPECT_NE(err.find("durezavor: cannot create overlay capture history " + (t.root / "hist/sub").string() + ": "),
              std::string::npos)
        << err;
    EXPECT_EQ(Fake::calls[2], "capture_configure_history 1 null SLUS-01234");
}

// The worker carries a failure's text to the join (one worker per process).
TEST(OverlayWorker, AFailureReachesTheJoin)
{
    CleanOverlayEnv clean;
    test_support::TempDir tmp;
    // Beyond the capture service's 767 bytes, beside the program as well.
    fs::path deep = tmp.path();
    // Each turn adds a separator and 100 letters, 101 bytes, until the path has at least 820; one
    // single long name would pass the usual limit of 255 bytes for a file name.
    while (deep.string().size() < 820)
        deep /= std::string(100, 'd');
    fs::create_directories(deep);
    OverlayStartupConfig cfg;
    cfg.exe_dir = deep;
    // Both folders are the long one, so the fallback beside the program is refused as well and the
    // start-up fails.
    cfg.project_root = deep;
    // Capturing starts before the worker and ends after the join, so the worker's message cannot
    // be missed.
    testing::internal::CaptureStderr();
    overlay_worker_start(cfg);
    overlay_worker_start(cfg);  // at most once
    // The worker may have finished its work already, so this has to stay true until the join.
    EXPECT_TRUE(overlay_worker_running());
    std::string error;
    // Waits for the worker, returns false and hands over the text of its failure in error. That
    // uses the failure up: the second join below answers true.
    EXPECT_FALSE(overlay_worker_join(error));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "overlay capture path exceeds runtime limit");
    EXPECT_FALSE(overlay_worker_running());
    EXPECT_NE(err.find("durezavor: overlay capture path is too long ("), std::string::npos) << err;
    // The failure is reported once.
    EXPECT_TRUE(overlay_worker_join(error));
}
