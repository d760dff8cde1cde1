# A guest exception handler in the style of a kernel's: it acknowledges every pending line,
# counts its runs, and when it was entered for root counter 2 it opens a window for one
# nested interrupt: it makes the DMA controller raise line 3 (DICR master enable + force),
# saves EPC first (the nested exception replaces it) and sets IEc and IM2 again. The
# nested run finds no counter-2 bit and returns at once. Both runs leave with JR + RFE.
# It clobbers k0, k1, t0-t3 and s1: the interrupted code must get them all back.
        .set noreorder
        .set noat
        .text
        .globl handler
        .globl back
handler:
        lui     $k0, 0x1F80
        lw      $k1, 0x1070($k0)        # I_STAT
        sw      $zero, 0x1070($k0)      # acknowledge every line
        lui     $t0, 0x8000
        lw      $t1, 0x1800($t0)        # runs += 1
        addiu   $t1, $t1, 1
        sw      $t1, 0x1800($t0)
        andi    $k1, $k1, 0x0040        # root counter 2: the outer interrupt
        beq     $k1, $zero, leave
        nop
        mfc0    $s1, $14                # EPC, before a nested exception replaces it
        lui     $t2, 0x0080
        ori     $t2, $t2, 0x8000        # DICR master enable + force: line 3 pending now
        sw      $t2, 0x10F4($k0)
        mfc0    $t3, $12
        ori     $t3, $t3, 0x0401        # IEc + IM2
        mtc0    $t3, $12
        beq     $zero, $zero, back      # block end: the nested interrupt is taken here
        nop
back:
        sw      $zero, 0x10F4($k0)      # DICR off again
        jr      $s1
        rfe
leave:
        mfc0    $k0, $14
        nop
        jr      $k0
        rfe
