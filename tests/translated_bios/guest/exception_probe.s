# Code interrupted by the vertical blank and the queue function that handles it. main sets
# every register from `patterns` (HI and LO too), then, by `mode`, spins in a loop of its
# own (0) or calls the ROM's string length on `text` again and again (1), until the queue
# function has run (`ticks`); then it stores every register in `dump` (HI and LO after them)
# and returns to its caller with the ra and sp it came with. k0 is the only register the
# loops use: the kernel's exception entry uses it too.
#
# `queue_first` is a first function for a handler queue: it acknowledges the vertical blank,
# counts the tick, keeps the interrupted pc the thread control block holds in `seen_pc` and,
# by `exit_mode`, leaves through the return from exception (0) or
# answers 0 so that the walk ends and the exception leaves through the exit context (1).
# `resumed` is where such an exit context continues: it keeps every register in `dump`
# too and returns to main's caller.
	.set noreorder
	.set noat
	.text
	.globl main
main:
	lui	$k0, %hi(saved_ra)
	sw	$ra, %lo(saved_ra)($k0)
	sw	$sp, %lo(saved_sp)($k0)
	lui	$k0, %hi(patterns)
	addiu	$k0, $k0, %lo(patterns)
	lw	$1, 128($k0)
	nop
	mthi	$1
	lw	$1, 132($k0)
	nop
	mtlo	$1
	lw	$1, 4($k0)
	lw	$2, 8($k0)
	lw	$3, 12($k0)
	lw	$4, 16($k0)
	lw	$5, 20($k0)
	lw	$6, 24($k0)
	lw	$7, 28($k0)
	lw	$8, 32($k0)
	lw	$9, 36($k0)
	lw	$10, 40($k0)
	lw	$11, 44($k0)
	lw	$12, 48($k0)
	lw	$13, 52($k0)
	lw	$14, 56($k0)
	lw	$15, 60($k0)
	lw	$16, 64($k0)
	lw	$17, 68($k0)
	lw	$18, 72($k0)
	lw	$19, 76($k0)
	lw	$20, 80($k0)
	lw	$21, 84($k0)
	lw	$22, 88($k0)
	lw	$23, 92($k0)
	lw	$24, 96($k0)
	lw	$25, 100($k0)
	lw	$27, 108($k0)
	lw	$28, 112($k0)
	lw	$29, 116($k0)
	lw	$30, 120($k0)
	lw	$31, 124($k0)
	lui	$k0, %hi(mode)
	lw	$k0, %lo(mode)($k0)
	nop
	bnez	$k0, call_loop
	nop
spin:
	lui	$k0, %hi(ticks)
	lw	$k0, %lo(ticks)($k0)
	nop
	beqz	$k0, spin
	nop
	b	done
	nop
call_loop:
	lui	$a0, %hi(text)
	addiu	$a0, $a0, %lo(text)
	lui	$t9, 0xBFC0
	ori	$t9, $t9, 0x59CC
	jalr	$t9
	nop
	lui	$k0, %hi(text_length)
	lw	$k0, %lo(text_length)($k0)
	nop
	beq	$v0, $k0, 1f
	nop
	lui	$k0, %hi(bad_lengths)
	sw	$v0, %lo(bad_lengths)($k0)
1:	lui	$k0, %hi(ticks)
	lw	$k0, %lo(ticks)($k0)
	nop
	beqz	$k0, call_loop
	nop
done:
	.globl resumed
resumed:
	lui	$k0, %hi(dump)
	addiu	$k0, $k0, %lo(dump)
	sw	$1, 4($k0)
	sw	$2, 8($k0)
	sw	$3, 12($k0)
	sw	$4, 16($k0)
	sw	$5, 20($k0)
	sw	$6, 24($k0)
	sw	$7, 28($k0)
	sw	$8, 32($k0)
	sw	$9, 36($k0)
	sw	$10, 40($k0)
	sw	$11, 44($k0)
	sw	$12, 48($k0)
	sw	$13, 52($k0)
	sw	$14, 56($k0)
	sw	$15, 60($k0)
	sw	$16, 64($k0)
	sw	$17, 68($k0)
	sw	$18, 72($k0)
	sw	$19, 76($k0)
	sw	$20, 80($k0)
	sw	$21, 84($k0)
	sw	$22, 88($k0)
	sw	$23, 92($k0)
	sw	$24, 96($k0)
	sw	$25, 100($k0)
	sw	$27, 108($k0)
	sw	$28, 112($k0)
	sw	$29, 116($k0)
	sw	$30, 120($k0)
	sw	$31, 124($k0)
	mfhi	$1
	sw	$1, 128($k0)
	mflo	$1
	sw	$1, 132($k0)
	lui	$k0, %hi(saved_ra)
	lw	$ra, %lo(saved_ra)($k0)
	lw	$sp, %lo(saved_sp)($k0)
	jr	$ra
	nop

	.globl queue_first
queue_first:
	lui	$t0, 0x1F80
	addiu	$t1, $zero, -2
	sw	$t1, 0x1070($t0)
	lui	$t2, %hi(ticks)
	lw	$t3, %lo(ticks)($t2)
	nop
	addiu	$t3, $t3, 1
	sw	$t3, %lo(ticks)($t2)
	lw	$t4, 0x108($zero)
	nop
	lw	$t4, 0($t4)
	nop
	lw	$t5, 136($t4)
	lui	$t2, %hi(seen_pc)
	sw	$t5, %lo(seen_pc)($t2)
	lui	$t2, %hi(exit_mode)
	lw	$t2, %lo(exit_mode)($t2)
	nop
	bnez	$t2, 2f
	nop
	jal	0x29CC
	nop
2:	jr	$ra
	move	$v0, $zero


	.align	2
	.globl mode
mode:	.word 0
	.globl exit_mode
exit_mode:	.word 0
	.globl ticks
ticks:	.word 0
	.globl seen_pc
seen_pc:	.word 0
	.globl bad_lengths
bad_lengths:	.word 0
	.globl text_length
text_length:	.word 0
saved_ra:	.word 0
saved_sp:	.word 0
	.globl patterns
patterns:	.space 136
	.globl dump
dump:	.space 136
	.globl text
text:	.space 4100
