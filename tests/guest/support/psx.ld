/* Bare-metal guest programs: one image loaded at GUEST_LOAD_ADDRESS (set with --defsym). */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_start)

SECTIONS
{
  . = GUEST_LOAD_ADDRESS;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : ALIGN(4) { *(.data .data.*) *(.sdata .sdata.*) }
  _gp = ALIGN(16) + 0x7FF0;
  . = ALIGN(4);
  __bss_start = .;
  .bss (NOLOAD) : { *(.sbss .sbss.* .bss .bss.* COMMON) }
  . = ALIGN(4);
  _end = .;

  /DISCARD/ : {
    *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.note .note.*)
    *(.gnu.attributes) *(.mdebug.*) *(.eh_frame) *(.eh_frame_hdr)
  }
}
