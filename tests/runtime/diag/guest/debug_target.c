/* A guest the debug server tests drive: it counts loop passes until the test sets
 * stop_flag over the server, then leaves main with a value built from what it was told. */
#include <stdint.h>

volatile uint32_t stop_flag;
volatile uint32_t passes;
volatile uint32_t told;
const uint8_t pattern[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67};

int main(void)
{
    while (stop_flag == 0)
        passes = passes + 1;
    return (int)(told + pattern[0]);
}
