// Reads a JSON file back with Python's json module (a real parser, not ours) and evaluates
// expressions over the parsed value `d`; each result comes back as compact JSON text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace diag_test {

// The results in order; empty with a test failure when the file does not parse.
std::vector<std::string> json_probe(const std::filesystem::path& file, const std::vector<std::string>& expressions);
// One expression.
std::string json_value(const std::filesystem::path& file, const std::string& expression);
// The same over JSON text.
std::string json_text_value(const std::string& text, const std::string& expression);

} // namespace diag_test
