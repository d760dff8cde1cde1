# Screen-edge culls as the game writes them, and look-alikes that are not, for the
# widescreen engine's automatic detection. Each routine ends where the next label begins.
	.set noreorder
	.set noat
	.text

	# x and y tested against the screen's width and height: a screen cull.
	.globl screen_cull
screen_cull:
	slti	$v0, $a0, 320
	beq	$v0, $zero, 1f
	sltiu	$v1, $a1, 224
1:	jr	$ra
	nop

	# Only the width: no screen cull.
	.globl width_only
width_only:
	slti	$v0, $a0, 320
	jr	$ra
	sltiu	$v1, $a0, 321

	# BLTZ with the width compare in its delay slot.
	.globl bltz_delay_slot
bltz_delay_slot:
	.globl bltz_delay_slot_branch
bltz_delay_slot_branch:
	bltz	$a0, 2f
	slti	$v0, $a0, 320
2:	jr	$ra
	nop

	# BLTZ on a sum whose difference twin feeds a width compare two words later.
	.globl bltz_difference
bltz_difference:
	addu	$t0, $a0, $a1
	.globl bltz_difference_branch
bltz_difference_branch:
	bltz	$t0, 3f
	nop
	subu	$t1, $a0, $a1
	nop
	sltiu	$v0, $t1, 321
3:	jr	$ra
	nop

	# The same, but the SUBU subtracts other registers.
	.globl bltz_other_difference
bltz_other_difference:
	addu	$t0, $a0, $a1
	.globl bltz_other_difference_branch
bltz_other_difference_branch:
	bltz	$t0, 4f
	nop
	subu	$t1, $a0, $a2
	sltiu	$v0, $t1, 321
4:	jr	$ra
	nop

	# The same, but the BLTZ tests another register than the sum.
	.globl bltz_not_the_sum
bltz_not_the_sum:
	addu	$t0, $a0, $a1
	.globl bltz_not_the_sum_branch
bltz_not_the_sum_branch:
	bltz	$t2, 5f
	nop
	subu	$t1, $a0, $a1
	sltiu	$v0, $t1, 321
5:	jr	$ra
	nop

	# The width compare comes three words after the SUBU: too far.
	.globl bltz_compare_too_far
bltz_compare_too_far:
	addu	$t0, $a0, $a1
	.globl bltz_compare_too_far_branch
bltz_compare_too_far_branch:
	bltz	$t0, 6f
	subu	$t1, $a0, $a1
	nop
	nop
	slti	$v0, $t1, 320
6:	jr	$ra
	nop

	.globl end_of_culls
end_of_culls:
	nop
