// The command line: the argument loop with its help and refusals, the value-joining rule
// for path options (so that an unquoted path with blanks works), and the environment
// number reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Startup;

// Fills the command-line fields of `s` from the arguments (index 1 on). Returns nothing to
// go on with start-up, or the exit status to end it with: 0 after --help or --version
// (printed on standard output), 2 after a word it refuses (an unknown option, a value the
// option cannot take, a disc image given as the BIOS), named on standard error with the
// hint to see --help.
std::optional<int> parse_command_line(int argc, char** argv, Startup& s);
// The --help text: every option, one line each with its value.
std::string command_line_help();
// The --version line: the program's name and version.
std::string command_line_version();
// The value of the path option at argv[*index]: the longest run of following words that,
// joined with blanks, names an existing entry (stopping before a word that begins with
// "--"), else the single next word. Moves *index to the last word used.
std::string take_path_argument(int argc, char** argv, int* index);
// An unsigned number with C prefix rules; unset or empty gives the fallback.
uint32_t env_uint(const char* name, uint32_t fallback);
// The parity trace's watch list: comma-separated numbers with C prefix rules, empty items
// skipped, at most six.
std::vector<uint32_t> parse_watch_list(const char* text);
