# Guest exceptions raised by interpreted code, and the small handler that records them.
# Each case is entered with ra = 0 and returns through it; the handler stores EPC, Cause,
# BadVaddr and a count, then resumes after the faulting instruction (after the branch and
# its slot when Cause.BD is set).
	.set noreorder
	.set noat
	.text

	.globl handler
handler:
	mfc0	$k0, $14
	mfc0	$k1, $13
	lui	$at, %hi(rec_epc)
	sw	$k0, %lo(rec_epc)($at)
	sw	$k1, %lo(rec_cause)($at)
	mfc0	$k0, $8
	nop
	sw	$k0, %lo(rec_badvaddr)($at)
	lw	$k0, %lo(rec_count)($at)
	nop
	addiu	$k0, $k0, 1
	sw	$k0, %lo(rec_count)($at)
	mfc0	$k0, $14
	bltz	$k1, 1f
	nop
	addiu	$k0, $k0, 4
	jr	$k0
	rfe
1:	addiu	$k0, $k0, 8
	jr	$k0
	rfe

	.globl load_half_odd
load_half_odd:
	lui	$a0, 0x8004
	ori	$a0, $a0, 0x0101
	.globl load_half_odd_at
load_half_odd_at:
	lh	$t0, 0($a0)
	jr	$ra
	nop

	.globl store_word_misaligned
store_word_misaligned:
	lui	$a0, 0x8004
	.globl store_word_misaligned_at
store_word_misaligned_at:
	sw	$a0, 6($a0)
	jr	$ra
	nop

	.globl load_in_delay_slot
load_in_delay_slot:
	lui	$a0, 0x8004
	.globl load_in_delay_slot_at
load_in_delay_slot_at:
	j	2f
	lw	$t0, 2($a0)
	addiu	$v0, $zero, 0x11      # the handler resumes here, after branch and slot
	jr	$ra
	nop
2:	addiu	$v0, $zero, 0x22      # the branch's target: never reached
	jr	$ra
	nop

	.globl jump_misaligned
jump_misaligned:
	lui	$t1, 0x8003
	ori	$t1, $t1, 0x0102
	.globl jump_misaligned_at
jump_misaligned_at:
	jr	$t1
	addiu	$v0, $v0, 0x33        # run once: by the handler resuming here, never before the fault
	jr	$ra
	nop

	.globl system_call
system_call:
	addiu	$a0, $zero, 5
	.globl system_call_at
system_call_at:
	syscall
	jr	$ra
	nop

	.globl system_call_in_slot
system_call_in_slot:
	addiu	$a0, $zero, 6
	.globl system_call_in_slot_at
system_call_in_slot_at:
	beq	$zero, $zero, 3f
	syscall
	nop
3:	jr	$ra
	nop

	.globl overflow
overflow:
	lui	$t0, 0x7FFF
	ori	$t0, $t0, 0xFFFF
	addiu	$t1, $zero, 1
	add	$v0, $t0, $t1
	addi	$v1, $t0, 1
	jr	$ra
	nop

	.globl breakpoint
breakpoint:
	nop
	.globl breakpoint_at
breakpoint_at:
	break	7
	jr	$ra
	nop

	# The record stays in .text: the generated header carries the words and symbols of .text.
	.align 2
	.globl rec_epc
rec_epc:	.word 0
	.globl rec_cause
rec_cause:	.word 0
	.globl rec_badvaddr
rec_badvaddr:	.word 0
	.globl rec_count
rec_count:	.word 0
