# The guest words of the hand-written routine sum_pair the lockstep test checks:
# v0 = a[0] + a[1], stored to a[2]; t2 = a[0] * a[1].
	.set noreorder
	.set noat
	.text

	.globl sum_pair
sum_pair:
	lw	$t0, 0($a0)
	lw	$t1, 4($a0)
	addu	$v0, $t0, $t1
	sw	$v0, 8($a0)
	mult	$t0, $t1
	mflo	$t2
	jr	$ra
	nop
