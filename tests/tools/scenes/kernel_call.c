/* Calls the kernel's A0 table (function 0x3F, printf) as a program linked with the
   kernel library would. */
#include "guest.h"

int main(void)
{
    __asm__ volatile(
        ".set push\n\t.set noreorder\n\t"
        "li $8, 0xA0\n\t"
        "jalr $8\n\t"
        "li $9, 0x3F\n\t"
        ".set pop"
        ::: "$8", "$9", "$31", "memory");
    return 0;
}
