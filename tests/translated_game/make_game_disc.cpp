// Writes the synthetic game disc (game.iso, game.cue with game.bin, game.chd) into the folder
// its argument names; CTest runs it before the tests that boot the disc.
#include <cstdio>
#include <exception>

#include "tests/translated_game/game_disc.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_game_disc <folder>\n");
        return 2;
    }
    try {
        const gametest::GameDisc disc = gametest::build_game_disc(argv[1]);
        std::printf("%s\n%s\n%s\n", disc.iso.c_str(), disc.cue.c_str(), disc.chd.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game_disc: %s\n", e.what());
        return 1;
    }
    return 0;
}
