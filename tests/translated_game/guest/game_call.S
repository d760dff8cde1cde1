# One call of a game routine by address: t9 = the row's routine, a0-a3 from the row, a call
# through t9, then v0 and v1 into the row. The row's address stays in s0 across the call.
	.set noreorder
	.text
	.globl game_call
	.ent game_call
game_call:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	sw	$s0, 16($sp)
	move	$s0, $a0
	lw	$t9, 0($s0)
	lw	$a0, 4($s0)
	lw	$a1, 8($s0)
	lw	$a2, 12($s0)
	jalr	$t9
	lw	$a3, 16($s0)
	sw	$v0, 20($s0)
	sw	$v1, 24($s0)
	lw	$s0, 16($sp)
	lw	$ra, 20($sp)
	jr	$ra
	addiu	$sp, $sp, 24
	.end game_call
