/*
 * Makes one uniquely named temporary directory on the first call and hands out its path from then
 * on; static destruction at a normal exit deletes it with its contents, which abort() skips.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/fuzz/driver/fuzz_target.h"

namespace fuzz {

namespace {

struct Scratch {
    std::string path;
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dz-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

const char* scratch_dir()
{
    static Scratch scratch;
    return scratch.path.c_str();
}

} // namespace fuzz
