/* What every bare-metal guest test program may use. */
#ifndef DUREZAVOR_GUEST_H
#define DUREZAVOR_GUEST_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef signed char s8;
typedef short s16;
typedef int s32;
typedef unsigned long size_t;

#define GUEST_IO32(addr) (*(volatile u32*)(addr))
#define GUEST_IO16(addr) (*(volatile u16*)(addr))
#define GUEST_IO8(addr) (*(volatile u8*)(addr))

/* main's return value, stored by the start-up code. */
extern volatile u32 guest_exit_status;

void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
size_t strlen(const char* s);

#endif
