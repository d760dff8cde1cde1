# The bounded wait of a game's vertical-sync routine, as the translated loop tests run it
# (kit_loop_routines.cpp is written from these words): a0 = the count to wait for, a1 = the
# polls -> v0 = 1 when the test kernel's interrupt count (0x80010100, which its handler
# advances at every delivery) reached a0, 0 when a1 polls ran out. The polls left are kept
# in the stack frame. Assembled where the per-instruction body lies and where the
# description-level body lies.
	.set noreorder
	.set noat
	.text
	.globl kit_wait
kit_wait:
	addiu	$sp, $sp, -8
	lui	$v1, 0x8001
	sw	$a1, 0($sp)
	lw	$v0, 0x0100($v1)
	nop
	slt	$v0, $v0, $a0
	beqz	$v0, 3f
	li	$a1, -1
	b	2f
	nop
1:	lw	$v0, 0x0100($v1)
	nop
	slt	$v0, $v0, $a0
	beqz	$v0, 3f
	li	$v0, 1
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
