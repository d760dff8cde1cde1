# A stand-in for the metered object's per-frame routine and its state 0 (another area's
# routines): the routine of the state byte from the state table, or in state 0 the set-up step
# of the sub-state byte from the set-up table, called with the record in a0.
	.set noreorder
	.text
	.globl	metered_frame
metered_frame:
	addiu	$sp, $sp, -24
	sw	$ra, 16($sp)
	lbu	$v0, 1($a0)
	lui	$t0, 0x8015
	bnez	$v0, 1f
	sll	$v0, $v0, 2
	lbu	$v0, 2($a0)
	nop
	sll	$v0, $v0, 2
	addu	$t0, $t0, $v0
	lw	$t0, 0x0B08($t0)
	b	2f
	nop
1:	addu	$t0, $t0, $v0
	lw	$t0, 0x0AE8($t0)
	nop
2:	jalr	$t0
	nop
	lw	$ra, 16($sp)
	addiu	$sp, $sp, 24
	jr	$ra
	nop
