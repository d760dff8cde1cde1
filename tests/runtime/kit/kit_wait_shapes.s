# Waits of the shapes games write, as the translated loop tests run them
# (kit_wait_shapes_routines.cpp is written from these words).
#
# Waits whose every pass calls a routine, as the game's CD command waits call the
# vertical-sync routine for the blank count: each pass reads the test kernel's interrupt
# count (0x80010100, which its handler advances at every delivery) through kit_read_count
# (a0 = -1, as the count is asked for) and counts itself. a0 = the count to wait for,
# a1 = the polls -> v0 = 1 when the count reached a0, 0 when a1 polls ran out. kit_call_wait
# counts its polls up in a RAM word (0x80010104), kit_call_wait_reg down in s1.
	.set noreorder
	.set noat
	.text
	.globl kit_call_wait
kit_call_wait:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	sw	$s1, 16($sp)
	sw	$s0, 12($sp)
	move	$s0, $a0
	move	$s1, $a1
	lui	$v1, 0x8001
	sw	$zero, 0x0104($v1)
1:	jal	kit_read_count
	li	$a0, -1
	slt	$v0, $v0, $s0
	beqz	$v0, 3f
	lui	$v1, 0x8001
	lw	$v0, 0x0104($v1)
	nop
	addiu	$v0, $v0, 1
	sw	$v0, 0x0104($v1)
	bne	$v0, $s1, 1b
	nop
	b	4f
	move	$v0, $zero
3:	li	$v0, 1
4:	lw	$ra, 20($sp)
	lw	$s1, 16($sp)
	lw	$s0, 12($sp)
	jr	$ra
	addiu	$sp, $sp, 24

	.globl kit_call_wait_reg
kit_call_wait_reg:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	sw	$s1, 16($sp)
	sw	$s0, 12($sp)
	move	$s0, $a0
	move	$s1, $a1
1:	jal	kit_read_count
	li	$a0, -1
	slt	$v0, $v0, $s0
	beqz	$v0, 3f
	addiu	$s1, $s1, -1
	bnez	$s1, 1b
	nop
	b	4f
	move	$v0, $zero
3:	li	$v0, 1
4:	lw	$ra, 20($sp)
	lw	$s1, 16($sp)
	lw	$s0, 12($sp)
	jr	$ra
	addiu	$sp, $sp, 24

	.globl kit_read_count
kit_read_count:
	lui	$v0, 0x8001
	lw	$v0, 0x0100($v0)
	jr	$ra
	nop

# A poll of I_STAT's vertical-blank bit with its passes counted down in a register:
# a1 = the polls -> v0 = 1 when the bit is up, 0 when a1 polls ran out.
	.globl kit_istat_wait
kit_istat_wait:
	lui	$v1, 0x1F80
1:	lw	$v0, 0x1070($v1)
	nop
	andi	$v0, $v0, 1
	bnez	$v0, 2f
	addiu	$a1, $a1, -1
	bnez	$a1, 1b
	nop
	jr	$ra
	move	$v0, $zero
2:	jr	$ra
	li	$v0, 1

# The same poll behind a read of GPUSTAT: the blank is looked for only while the GPU is
# ready for a command (bit 26); a1 = the polls either way -> v0 as kit_istat_wait's.
	.globl kit_gpustat_wait
kit_gpustat_wait:
	lui	$v1, 0x1F80
1:	lw	$v0, 0x1814($v1)
	lui	$t0, 0x0400
	and	$v0, $v0, $t0
	beqz	$v0, 2f
	nop
	lw	$v0, 0x1070($v1)
	nop
	andi	$v0, $v0, 1
	bnez	$v0, 3f
	nop
2:	addiu	$a1, $a1, -1
	bnez	$a1, 1b
	nop
	jr	$ra
	move	$v0, $zero
3:	jr	$ra
	li	$v0, 1

# A wait whose every pass calls a routine for I_STAT and leaves when line 10, which nothing
# raises here, is up; a1 = the polls, counted down in s1 -> v0 = 0 when they run out.
	.globl kit_call_istat_wait
kit_call_istat_wait:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	sw	$s1, 16($sp)
	sw	$s0, 12($sp)
	move	$s1, $a1
1:	jal	kit_read_istat
	nop
	andi	$v0, $v0, 0x0400
	bnez	$v0, 3f
	addiu	$s1, $s1, -1
	bnez	$s1, 1b
	nop
	b	4f
	move	$v0, $zero
3:	li	$v0, 1
4:	lw	$ra, 20($sp)
	lw	$s1, 16($sp)
	lw	$s0, 12($sp)
	jr	$ra
	addiu	$sp, $sp, 24

	.globl kit_read_istat
kit_read_istat:
	lui	$v0, 0x1F80
	jr	$ra
	lw	$v0, 0x1070($v0)

# The bounded wait with its polls kept in the scratchpad (0x1F800010), as a game keeps a
# loop's state there: a0 = the count to wait for, a1 = the polls -> v0 = 1 when the test
# kernel's interrupt count reached a0, 0 when the polls ran out. A pass is a block that reads
# RAM and one that reads and writes the scratchpad.
	.globl kit_scratchpad_wait
kit_scratchpad_wait:
	lui	$t0, 0x1F80
	sw	$a1, 0x10($t0)
	lui	$v1, 0x8001
1:	lw	$v0, 0x0100($v1)
	nop
	slt	$v0, $v0, $a0
	beqz	$v0, 3f
	nop
	lw	$v0, 0x10($t0)
	nop
	addiu	$v0, $v0, -1
	sw	$v0, 0x10($t0)
	bnez	$v0, 1b
	nop
	jr	$ra
	move	$v0, $zero
3:	jr	$ra
	li	$v0, 1

# a1 passes, each copying the scratchpad's eight words from 0x1F800040 to the next 32 bytes
# of RAM from 0x80030000 and counting itself in the scratchpad word 0x1F800020: a pass is
# one block of eighteen loads and stores -> v0 = the passes counted.
	.globl kit_scratchpad_copy
kit_scratchpad_copy:
	lui	$t0, 0x1F80
	sw	$a1, 0x40($t0)
	sw	$ra, 0x44($t0)
	sw	$zero, 0x20($t0)
	lui	$a2, 0x8003
1:	lw	$t1, 0x40($t0)
	lw	$t2, 0x44($t0)
	lw	$t3, 0x48($t0)
	lw	$t4, 0x4C($t0)
	lw	$t5, 0x50($t0)
	lw	$t6, 0x54($t0)
	lw	$t7, 0x58($t0)
	lw	$t8, 0x5C($t0)
	lw	$t9, 0x20($t0)
	sw	$t1, 0($a2)
	sw	$t2, 4($a2)
	sw	$t3, 8($a2)
	sw	$t4, 12($a2)
	sw	$t5, 16($a2)
	sw	$t6, 20($a2)
	sw	$t7, 24($a2)
	sw	$t8, 28($a2)
	addiu	$t9, $t9, 1
	sw	$t9, 0x20($t0)
	addiu	$a1, $a1, -1
	bnez	$a1, 1b
	addiu	$a2, $a2, 32
	jr	$ra
	move	$v0, $t9

# The poll of I_STAT's vertical-blank bit as the compiler lays out
# `do { ++n; v = I_STAT; } while ((v & 1) == 0 && (n & 0xFFFF) != 0)`: the count (a1) moved in
# the delay slot of the first block's branch, the bit's handling after that block, the count's
# low bits tested in a second block that goes back to the first -> v0 = 1 when the bit is up,
# 0 when the count's low 16 bits came round to 0.
	.globl kit_low_bits_wait
kit_low_bits_wait:
	lui	$v1, 0x1F80
1:	lw	$v0, 0x1070($v1)
	nop
	andi	$v0, $v0, 1
	beqz	$v0, 2f
	addiu	$a1, $a1, 1
	jr	$ra
	li	$v0, 1
2:	andi	$v0, $a1, 0xffff
	bnez	$v0, 1b
	nop
	jr	$ra
	move	$v0, $zero

# The bounded wait of kit_loop.s with a block between its poll and its count of the polls that
# reaches no memory, so is never kept (it counts the passes in t0): a0 = the count to wait for,
# a1 = the polls (kept in the stack frame) -> v0 = 1 when the test kernel's interrupt count
# reached a0, 0 when a1 polls ran out. Its two kept blocks never go straight into one another.
	.globl kit_gap_wait
kit_gap_wait:
	addiu	$sp, $sp, -8
	lui	$v1, 0x8001
	sw	$a1, 0($sp)
	li	$a1, -1
1:	lw	$v0, 0x0100($v1)
	nop
	slt	$v0, $v0, $a0
	beqz	$v0, 3f
	nop
	addiu	$t0, $t0, 1
	b	2f
	nop
2:	lw	$v0, 0($sp)
	nop
	addiu	$v0, $v0, -1
	sw	$v0, 0($sp)
	bne	$v0, $a1, 1b
	move	$v0, $zero
	jr	$ra
	addiu	$sp, $sp, 8
3:	li	$v0, 1
	jr	$ra
	addiu	$sp, $sp, 8

# A wait whose every pass makes a multiply, then calls a routine that reads its product (waiting
# while it runs) and leaves the GTE at work, moving nothing (the CPU the same at every pass's
# start but for the units' ready cycles): a0 = the count to wait for, a1 = the address of a
# word whose bit 0 sets the next pass's multiply: 0 by 0 or 1 << 20 by 0 (7 or 14 cycles, the
# product 0 either way) -> v0 = 1 when the test kernel's interrupt count reached a0. Root
# counter 1 counts horizontal blanks from the wait's start (its count's bit 0 turns at every
# line).
	.globl kit_call_mult_wait
kit_call_mult_wait:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	sw	$s1, 16($sp)
	sw	$s0, 12($sp)
	move	$s0, $a0
	move	$s1, $a1
	lui	$t1, 0x1F80
	li	$t2, 0x0100
	sw	$t2, 0x1114($t1)
	move	$t0, $zero
1:	move	$a0, $s1
	mult	$t0, $zero
	jal	kit_mult_count
	move	$t0, $zero
	slt	$v0, $v0, $s0
	bnez	$v0, 1b
	nop
	li	$v0, 1
	lw	$ra, 20($sp)
	lw	$s1, 16($sp)
	lw	$s0, 12($sp)
	jr	$ra
	addiu	$sp, $sp, 24

# a0 = the word's address -> v0 = the interrupt count, t0 = the next multiply's operand. The
# product read first, then root counter 1's count of lines read (its reads promised until the
# line's end, where a count of the passes stops) and let go, and an NCLIP whose result nothing
# reads left running.
	.globl kit_mult_count
kit_mult_count:
	mflo	$v0
	lui	$v0, 0x1F80
	lw	$t1, 0x1110($v0)
	lw	$t0, 0($a0)
	lui	$v0, 0x8001
	lw	$v0, 0x0100($v0)
	andi	$t0, $t0, 1
	.word	0x4B400006
	move	$t1, $zero
	jr	$ra
	sll	$t0, $t0, 20
