# An interpreted caller for the call/return watch: calls t9 by JALR, returns its v0 + 1.
	.set noreorder
	.set noat
	.text

	.globl call_through_t9
call_through_t9:
	addiu	$sp, $sp, -8
	sw	$ra, 4($sp)
	.globl the_jalr
the_jalr:
	jalr	$t9
	nop
	lw	$ra, 4($sp)
	addiu	$v0, $v0, 1
	jr	$ra
	addiu	$sp, $sp, 8

	.globl interpreted_callee  # in the same dirty page: the interpreter follows it
interpreted_callee:
	jr	$ra
	addiu	$v0, $zero, 40

