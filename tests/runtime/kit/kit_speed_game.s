# The game-side guest routines that translated code is timed against (kit_speed.h): each is
# interpreted from these words and run through its translated bodies, which were written
# from them. Assembled twice, at the per-instruction bodies' address and at the
# description-level bodies' address.
	.set noreorder
	.set noat
	.text

# The loops' frame: ra and s0 saved, s0 = a0, v1 = 0; and its end, v0 = v1 and back.
	.macro	frame_in
	addiu	$sp, $sp, -16
	sw	$ra, 12($sp)
	sw	$s0, 8($sp)
	move	$s0, $a0
	move	$v1, $zero
	.endm
	.macro	frame_out
	move	$v0, $v1
	lw	$ra, 12($sp)
	lw	$s0, 8($sp)
	jr	$ra
	addiu	$sp, $sp, 16
	.endm

# strlen: a0 string -> v0 its length.
	.globl strlen
strlen:
	move	$v0, $zero
1:	addu	$t0, $a0, $v0
	lbu	$t1, 0($t0)
	nop
	bnez	$t1, 1b
	addiu	$v0, $v0, 1
	jr	$ra
	addiu	$v0, $v0, -1

# wordcopy: a0 destination, a1 source, a2 words -> v0 = the destination past the copy.
	.globl wordcopy
wordcopy:
	beqz	$a2, 2f
	move	$v0, $a0
1:	lw	$t0, 0($a1)
	addiu	$a1, $a1, 4
	addiu	$a2, $a2, -1
	sw	$t0, 0($v0)
	bnez	$a2, 1b
	addiu	$v0, $v0, 4
2:	jr	$ra
	nop

# calls: a0 = n -> v0 = leaf(n) + leaf(n - 1) + ... + leaf(1), each by jal.
	.globl calls
calls:
	frame_in
1:	jal	leaf
	move	$a0, $s0
	addu	$v1, $v1, $v0
	addiu	$s0, $s0, -1
	bnez	$s0, 1b
	nop
	frame_out

# leaf: v0 = 2 * a0 + 3.
	.globl leaf
leaf:
	sll	$v0, $a0, 1
	jr	$ra
	addiu	$v0, $v0, 3

# kcalls: a0 = n kernel calls of function 1 through the call stub whose address is in
# kcall_stub, each with a0 = the count left and a1 = the running result -> v0 the result.
	.globl kcalls
kcalls:
	frame_in
1:	lui	$t2, %hi(kcall_stub)
	lw	$t2, %lo(kcall_stub)($t2)
	move	$a0, $s0
	move	$a1, $v1
	jalr	$t2
	addiu	$t1, $zero, 1
	move	$v1, $v0
	addiu	$s0, $s0, -1
	bnez	$s0, 1b
	nop
	frame_out

	.globl kcall_stub
kcall_stub:
	.word	0
