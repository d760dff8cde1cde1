/* A guest the guest-code command tests run in the interpreter: a loop through a helper,
 * then a word that is no instruction, where the interpreter abandons the run. */
#include <stdint.h>

volatile uint32_t result;

__attribute__((noinline)) static uint32_t step(uint32_t x)
{
    return (x * 3 + 1) & 0xFFFF;
}

int main(void)
{
    uint32_t v = 1;
    for (int i = 0; i < 50; ++i)
        v = step(v);
    result = v;
    __asm__ volatile(".globl bad_word\nbad_word: .word 0xFC000000");
    return 0;
}
