# The kernel side of kit_speed_game.s's kernel calls: a call dispatcher that jumps through
# its table by the function number in t1, and the one service (v0 = a0 + a1). Assembled
# twice, at the per-instruction bodies' address and at the description-level bodies'.
	.set noreorder
	.set noat
	.text

	.globl dispatcher
dispatcher:
	lui	$t0, %hi(table)
	addiu	$t0, $t0, %lo(table)
	sll	$t2, $t1, 2
	addu	$t0, $t0, $t2
	lw	$t0, 0($t0)
	nop
	jr	$t0
	nop

	.globl service
service:
	jr	$ra
	addu	$v0, $a0, $a1

	.globl table
table:
	.word	0
	.word	service
