/*
 * Prepares guest RAM, registers and translation folders, drives the text_xlate module through its
 * entry points and turns the results into bytes and string maps that tests can compare. Expected
 * texts and nested JSON go through a Python process, so they do not depend on the module's own
 * conversions. A test normally runs SetUp, then init() on a root, then put() and call() or
 * run_passes(), and looks at registers, get() or stats(). Guest RAM, the environment and the
 * module's state are shared by the whole process, which is why SetUp resets what an earlier test
 * could have left.
 */
#include "tests/runtime/config/xlate_test_support.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/config/text_xlate.h"
#include "runtime/config/text_xlate_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"

namespace fs = std::filesystem;

namespace xlate_test {

namespace {

// A file in a temporary folder that lives as long as the test process.
fs::path scratch_file(const std::string& name, const std::string& text)
{
    static test_support::TempDir dir;
    const fs::path path = dir / name;
    // The stream is a temporary, closed and flushed at the end of this statement, so Python finds
    // the complete file. The names are reused and each write replaces the previous contents.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string python(const std::string& script, const std::string& input)
{
    const fs::path script_path = scratch_file("script.py", script);
    const fs::path input_path = scratch_file("input.txt", input);
    // Starts as a failure, so a run that never sets the status does not pass for a success.
    int status = -1;
    // -I keeps Python environment variables and user packages out of the run, and -S skips the
    // site module; the scripts need the standard library only.
    const std::string out =
        test_support::run_command("python3 -I -S '" + script_path.string() + "' '" + input_path.string() + "'", &status);
    EXPECT_EQ(status, 0) << "python3 failed on:\n" << input;
    return out;
}

// Takes only 0-9 and a-f, which is what Python's hex() prints, and does not check: 'c' gives 99 -
// 97 + 10 = 12.
uint8_t nibble(char c)
{
    return uint8_t(c <= '9' ? c - '0' : c - 'a' + 10);
}

} // namespace

std::vector<Bytes> sjis_all(const std::vector<std::string>& texts)
{
    // Each Python run costs a good part of a second on a busy machine: one run converts
    // every text not converted before.
    static std::map<std::string, Bytes> known;
    std::vector<std::string> missing;
    for (const std::string& t : texts)
        if (!known.count(t))
            missing.push_back(t);
    // With every text known, the answer is put together in the order asked for, repeats included,
    // and no Python starts.
    if (missing.empty()) {
        std::vector<Bytes> result;
        for (const std::string& t : texts)
            result.push_back(known[t]);
        return result;
    }
    // One text per line, so a text must not contain a line break: it would come back as two
    // results and shift those after it.
    std::string input;
    for (const std::string& t : missing)
        input += t + "\n";
    // The [:-1] drops the empty piece after the last line break. An empty text still prints an
    // empty line and so keeps its place.
    const std::string out = python(
        "import sys\n"
        "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
        "    print(line.encode('cp932').hex())\n",
        input);
    std::vector<Bytes> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        Bytes bytes;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            bytes.push_back(uint8_t(nibble(line[i]) << 4 | nibble(line[i + 1])));
        result.push_back(bytes);
    }
    EXPECT_EQ(result.size(), missing.size());
    // After a failed run the count may be wrong; this keeps result[i] in range and gives each
    // missing text a value, if an empty one.
    result.resize(missing.size());
    for (size_t i = 0; i < missing.size(); ++i)
        known[missing[i]] = result[i];
    // Every text is now in the map, so this second call takes the early return and goes no deeper.
    return sjis_all(texts);
}

Bytes sjis(const std::string& text)
{
    return sjis_all({text})[0];
}

// Swaps each pair, so 82 A0 becomes A0 82. The input must be double-byte codes throughout: a
// single-byte character would shift the pairs after it, and an odd last byte is dropped.
Bytes units_le(const Bytes& codes)
{
    Bytes out;
    for (size_t i = 0; i + 1 < codes.size(); i += 2) {
        out.push_back(codes[i + 1]);
        out.push_back(codes[i]);
    }
    return out;
}

std::string hex_of(const Bytes& bytes)
{
    return test_support::hex(bytes.data(), bytes.size());
}

// Bytes is a std::vector, so argument-dependent lookup does not search this namespace; code
// outside it needs the using-directive to find this operator.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::map<std::string, std::string> parse_json(const std::string& text)
{
    // {"a":{"b":[7]}} prints "a.b#=1" and "a.b[0]=7". Line breaks inside a value are printed as a
    // backslash and n, which keeps one leaf on one line for the loop below.
    const std::string out = python(
        "import json, sys\n"
        "def walk(path, v):\n"
        "    if isinstance(v, dict):\n"
        "        for k, x in v.items():\n"
        "            walk(path + '.' + k if path else k, x)\n"
        "    elif isinstance(v, list):\n"
        "        print(path + '#=' + str(len(v)))\n"
        "        for i, x in enumerate(v):\n"
        "            walk(path + '[' + str(i) + ']', x)\n"
        "    elif isinstance(v, bool):\n"
        "        print(path + '=' + ('true' if v else 'false'))\n"
        "    else:\n"
        "        print(path + '=' + str(v).replace('\\n', '\\\\n'))\n"
        "walk('', json.load(open(sys.argv[1], encoding='utf-8')))\n",
        text);
    std::map<std::string, std::string> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Split at the first '=', so a value may contain more of them.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            result[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return result;
}

std::string debug(const char* request, int size)
{
    // Filled with a non-zero byte, so that a missing terminator is not hidden by zeros already in
    // the buffer.
    std::vector<char> buffer(size_t(size), '\x7F');
    const int n = text_xlate_debug_json(request, buffer.data(), size);
    const std::string text(buffer.data());
    EXPECT_EQ(size_t(n), text.size()) << "the read-out was cut for request " << (request ? request : "(null)");
    return text;
}

std::map<std::string, std::string> flat_json(const std::string& text)
{
    std::map<std::string, std::string> out;
    size_t i = 0;
    // Records the failure and hands back an empty map, so the caller's own comparisons fail too
    // instead of using half an object.
    auto fail = [&](const char* what) {
        ADD_FAILURE() << what << " at " << i << " in " << text;
        return std::map<std::string, std::string>{};
    };
    // Expects i at the opening quote and leaves it after the closing one; false means no string
    // starts here, it has an unexpected escape or the text ends inside it.
    auto string_at = [&](std::string& value) {
        if (text[i] != '"')
            return false;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\') {
                if (++i >= text.size())
                    return false;
                if (text[i] != '"' && text[i] != '\\')
                    return false;   // the read-outs escape nothing else in these fields
            }
            value += text[i];
        }
        return i++ < text.size();
    };
    if (text.empty() || text[i++] != '{')
        return fail("no object");
    while (i < text.size() && text[i] != '}') {
        std::string key, value;
        if (!string_at(key) || i >= text.size() || text[i++] != ':')
            return fail("bad key");
        if (text[i] == '"') {
            if (!string_at(value))
                return fail("bad string");
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '}')
                value += text[i++];
            // Bare values may be booleans or integers; a fraction or null is refused.
            if (value != "true" && value != "false" && value.find_first_not_of("-0123456789") != std::string::npos)
                return fail("bad value");
        }
        out[key] = value;
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    // i must stand on the closing brace as the last character. If the brace is missing, i equals
    // the size and this check fails as well.
    if (i + 1 != text.size())
        return fail("text after the object");
    return out;
}

std::map<std::string, std::string> stats()
{
    return flat_json(debug("stats"));
}

void put(uint32_t address, const Bytes& bytes)
{
    uint8_t* ram = memory_get_ram_ptr();
    // The mask keeps the low 21 bits, an offset into 2 MiB: 0x80100000 becomes 0x100000, whichever
    // segment the address names, and a run past the end wraps to the start.
    for (size_t i = 0; i < bytes.size(); ++i)
        ram[(address + i) & 0x1FFFFF] = bytes[i];
}

Bytes get(uint32_t address, size_t count)
{
    const uint8_t* ram = memory_get_ram_ptr();
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = ram[(address + i) & 0x1FFFFF];
    return out;
}

CPUState call(const Args& args, uint32_t pc)
{
    CPUState ctx{};
    ctx.gpr[kRegA0] = args.a0;
    ctx.gpr[kRegA1] = args.a1;
    ctx.gpr[kRegA2] = args.a2;
    ctx.gpr[kRegA3] = args.a3;
    ctx.gpr[kRegSp] = args.sp;
    ctx.gpr[kRegRa] = args.ra;
    // The hook gets a pointer to this local state, so registers it rewrites are in the copy
    // returned.
    text_xlate_on_dispatch(&ctx, pc);
    return ctx;
}

void run_passes()
{
    for (int i = 0; i < 512; ++i)
        call(Args{});
}

Tables::Tables()
{
    // dir_ is constructed before this body runs, so its path already exists.
    fs::create_directory(folder());
}

void Tables::write(const std::string& name, const std::string& text) const
{
    const fs::path path = folder() / name;
    // A name may include a subfolder, which is made here on demand.
    fs::create_directories(path.parent_path());
    test_support::write_file(path, text.data(), text.size());
}

fs::path fixture_root()
{
    return DUREZAVOR_XLATE_FIXTURE;
}

std::string init(const fs::path& root, const char* language)
{
    // GoogleTest allows one stderr capture at a time, so a test must not have its own running when
    // it calls init().
    testing::internal::CaptureStderr();
    text_xlate_init(root.c_str(), language);
    g_gpu_host_hooks.text_xlate_vram_upload = text_xlate_vram_upload;
    return testing::internal::GetCapturedStderr();
}

void XlateTest::SetUp()
{
    std::memset(memory_get_ram_ptr(), 0, kRamSize);
    // A PSX_LANG from the shell or an earlier test would win over the language passed to init().
    unsetenv("PSX_LANG");
    setenv("PSX_XLATE_CAPTURE", "0", 1);   // the next start-up switches capture off
    // The captured strings last the process (no start-up or reload clears them): each test
    // starts with none, so one sees only what it captured itself.
    std::lock_guard<std::mutex> lock(text_xlate_detail::g_mtx);
    // The lock guards the list against other users and is held until SetUp returns.
    text_xlate_detail::g_inv.clear();
}

} // namespace xlate_test
