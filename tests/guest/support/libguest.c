/* The few C library routines the compiler may call on its own (structure copies and clears). */
#include "guest.h"

void* memcpy(void* dst, const void* src, size_t n)
{
    u8* d = (u8*)dst;
    const u8* s = (const u8*)src;
    while (n--)
        *d++ = *s++;
    return dst;
}

void* memmove(void* dst, const void* src, size_t n)
{
    u8* d = (u8*)dst;
    const u8* s = (const u8*)src;
    /* A destination below the source is copied upwards, so overlapping bytes are read before they
       are overwritten; otherwise the copy runs downwards. Moving 3 bytes from p to p + 1 writes
       p[3], p[2], then p[1]. */
    if (d < s) {
        while (n--)
            *d++ = *s++;
    } else {
        while (n--)
            d[n] = s[n];
    }
    return dst;
}

void* memset(void* dst, int c, size_t n)
{
    u8* d = (u8*)dst;
    while (n--)
        *d++ = (u8)c;
    return dst;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const u8* x = (const u8*)a;
    const u8* y = (const u8*)b;
    /* Bytes compare as unsigned, so 0x80 ranks above 0x7F. */
    for (; n; --n, ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}

size_t strlen(const char* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}
