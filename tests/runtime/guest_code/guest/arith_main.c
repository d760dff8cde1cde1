/* The interpreted side of arith.c: main fills the result area. */
#include <stdint.h>

#define RESULT_WORDS 320
void run_all(uint32_t* out);

uint32_t results[RESULT_WORDS];

int main(void)
{
    run_all(results);
    return 0;
}
