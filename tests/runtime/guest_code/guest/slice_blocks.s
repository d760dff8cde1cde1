# Blocks of guest code for the precise slicer's tests.
	.set noreorder
	.set noat
	.text

	.globl leave               # straight back to ra
leave:
	jr	$ra
	nop

	.globl unmask              # a store unmasks the vertical blank in I_MASK, then more
unmask:
	lui	$t0, 0x1F80
	addiu	$t1, $zero, 1
	sw	$t1, 0x1074($t0)
	.globl after_store
after_store:
	addiu	$t2, $zero, 5
	addiu	$t3, $zero, 6
	jr	$ra
	nop

	.globl spin                # loops inside the text, never at a dispatchable pc
spin:
	addiu	$t0, $t0, 1
	b	spin
	nop
