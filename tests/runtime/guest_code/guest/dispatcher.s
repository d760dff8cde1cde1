# Small pieces of guest code for the dispatcher's and the load-delay model's edge cases.
	.set noreorder
	.set noat
	.text

	.globl tight_loop          # spins forever: the instruction guard yields
tight_loop:
	addiu	$t0, $t0, 1
	.globl tight_loop_branch
tight_loop_branch:
	b	tight_loop
	nop

	.globl third_unsupported   # two instructions, then one the interpreter cannot run
third_unsupported:
	addiu	$t0, $zero, 1
	addiu	$t1, $zero, 2
	.word	0x4C000000         # COP3
	jr	$ra
	nop

	.globl delayed_use         # lw t0, then a reader in its delay slot, then one after
delayed_use:
	lw	$t0, 0($a0)
	addu	$t1, $t0, $zero
	addu	$t2, $t0, $zero
	jr	$ra
	nop

	.globl delayed_pair        # lw t0, lw t1 in its delay slot, each read in and after its own
delayed_pair:
	lw	$t0, 0($a0)
	lw	$t1, 4($a0)
	addu	$t2, $t1, $zero
	addu	$t3, $t0, $zero
	addu	$t4, $t1, $zero
	jr	$ra
	nop

	.globl unaligned_pair      # lwl/lwr into the pending register
unaligned_pair:
	lwl	$t0, 3($a0)
	lwr	$t0, 0($a0)
	nop
	jr	$ra
	nop

	.globl calls_kernel        # a non-local call through the A0 stub, then back
calls_kernel:
	addiu	$sp, $sp, -8
	sw	$ra, 4($sp)
	addiu	$t1, $zero, 0
	jal	0xA0
	addiu	$a0, $zero, 0x77
	lw	$ra, 4($sp)
	addiu	$sp, $sp, 8
	jr	$ra
	addiu	$v0, $zero, 0x55
