/* The executable a game.toml names: code, initialised data and a zero-filled area, so
   the parser sees every part of a real header. */
#include "guest.h"

static const char title[] = "durezavor config probe";
int option_byte = 2;
u32 table[32];

int main(void)
{
    u32 sum = 0;
    for (u32 i = 0; i < 32; ++i) {
        table[i] = i + (u32)option_byte;
        sum += table[i];
    }
    return (int)(sum + strlen(title));
}
