/*
 * Runs a small Python script over a JSON file and hands its output lines back as the results, with
 * one-expression and in-memory forms built on the same call.
 */
#include "tests/runtime/diag/json_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "runtime/platform/host_process.h"
#include "tests/support/test_support.h"

namespace diag_test {

namespace {

// Compact dumps put each result on a single line, since line breaks inside strings are escaped;
// the caller can therefore split the output by lines.
const char* kScript = R"(import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
for e in sys.argv[2:]:
    print(json.dumps(eval(e, {"d": d}), separators=(",", ":")))
)";

} // namespace

std::vector<std::string> json_probe(const std::filesystem::path& file, const std::vector<std::string>& expressions)
{
    test_support::TempDir dir;
    const auto script = dir / "probe.py";
    test_support::write_file(script, kScript, std::strlen(kScript));
    // The flags isolate Python from the user's environment and site packages.
    std::vector<std::string> argv = {"python3", "-I", "-S", script.string(), file.string()};
    argv.insert(argv.end(), expressions.begin(), expressions.end());
    HostProcessResult r = host_process_run(argv);
    // A failure is recorded without stopping the test, so callers must cope with an empty list.
    EXPECT_TRUE(r.succeeded()) << file << " did not parse as JSON or an expression failed:\n" << r.output;
    std::vector<std::string> lines;
    if (!r.succeeded())
        return lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines.size(), expressions.size()) << r.output;
    return lines;
}

std::string json_value(const std::filesystem::path& file, const std::string& expression)
{
    std::vector<std::string> v = json_probe(file, {expression});
    // The placeholder keeps a failed probe from indexing an empty list, and shows up in the
    // caller's comparison.
    return v.empty() ? std::string("<no value>") : v[0];
}

std::string json_text_value(const std::string& text, const std::string& expression)
{
    test_support::TempDir dir;
    const auto file = dir / "text.json";
    test_support::write_file(file, text.data(), text.size());
    return json_value(file, expression);
}

} // namespace diag_test
