# The waits of counted_waits.c in shapes the compiler does not choose, each exact as written:
# a0 the word polled for its bit 0, a1 the passes; v0 = 1 when the bit came, 0 when the
# passes ran out. And the exception vector with the vertical-blank handler of mode 1.
	.set noreorder
	.set noat
	.text

# The poll of every shape: bit 0 of the word at a0 set goes to `came` (the next instruction
# is the branch's delay slot).
	.macro	poll_bit came
	lw	$v0, 0($a0)
	nop
	andi	$v0, $v0, 1
	bnez	$v0, \came
	.endm
# The passes ran out (v0 = 0), or the bit came (at 2:, v0 = 1).
	.macro	ran_out_or_came
	jr	$ra
	move	$v0, $zero
2:	jr	$ra
	li	$v0, 1
	.endm

# A count in a register going down, the loop's branch a bgtz on it.
	.globl wait_bgtz
wait_bgtz:
1:	poll_bit 2f
	addiu	$a1, $a1, -1
	bgtz	$a1, 1b
	nop
	ran_out_or_came

# A count in a RAM word going up, tested by slt against the passes in a register. The word
# lies apart from the program (at 0x800F0000): a store into a page that holds code is one the
# bus has bookkeeping for, which no count makes.
	.globl wait_ram_slt
wait_ram_slt:
	lui	$t2, 0x800F
	sw	$zero, 0($t2)
1:	poll_bit 2f
	nop
	lw	$t0, 0($t2)
	nop
	addiu	$t0, $t0, 1
	sw	$t0, 0($t2)
	slt	$t1, $t0, $a1
	bnez	$t1, 1b
	nop
	ran_out_or_came

# A pointer moving on by a word a pass that nothing reads through, until it meets its end.
	.globl wait_pointer_beq
wait_pointer_beq:
	lui	$a2, 0x8010
	sll	$a3, $a1, 2
	addu	$a3, $a3, $a2
1:	poll_bit 2f
	addiu	$a2, $a2, 4
	beq	$a2, $a3, 3f
	nop
	j	1b
	nop
3:	ran_out_or_came

# A count in a stack slot going down by 3, tested by blez.
	.globl wait_stack_blez
wait_stack_blez:
	addiu	$sp, $sp, -16
	sll	$t0, $a1, 1
	addu	$t0, $t0, $a1
	sw	$t0, 8($sp)
1:	poll_bit 2f
	nop
	lw	$t0, 8($sp)
	nop
	addiu	$t0, $t0, -3
	sw	$t0, 8($sp)
	blez	$t0, 3f
	nop
	b	1b
	nop
3:	move	$v0, $zero
	jr	$ra
	addiu	$sp, $sp, 16
2:	li	$v0, 1
	jr	$ra
	addiu	$sp, $sp, 16

# A count going up to a constant, tested by sltiu.
	.globl wait_up_sltiu
wait_up_sltiu:
	li	$t0, 0x7FFF
	subu	$a1, $t0, $a1
1:	poll_bit 2f
	addiu	$a1, $a1, 1
	sltiu	$t1, $a1, 0x7FFF
	bnez	$t1, 1b
	nop
	ran_out_or_came

# The poll of a0's bit 0 with a pass count kept on in bench_count, giving up when the count's
# low 16 bits come round to 0, as the compiler lays it out in a main loop: the count moved in
# the first block's delay slot, the bit's handling after that block, the low bits tested in a
# second block that goes back to the first.
	.globl wait_low_bits_split
wait_low_bits_split:
	lui	$t2, %hi(bench_count)
	lw	$a3, %lo(bench_count)($t2)
1:	lw	$v0, 0($a0)
	nop
	andi	$v0, $v0, 1
	beqz	$v0, 3f
	addiu	$a3, $a3, 1
	sw	$a3, %lo(bench_count)($t2)
	jr	$ra
	li	$v0, 1
3:	andi	$v0, $a3, 0xffff
	bnez	$v0, 1b
	nop
	sw	$a3, %lo(bench_count)($t2)
	jr	$ra
	move	$v0, $zero

# The same as the compiler lays it out in a routine of its own: the count moved in the delay
# slot of the branch on the bit, which goes back to a second block that tests its low bits and
# falls through to the first (v0 is 0 on leaving there, the bit's 1 on leaving from the first).
	.globl wait_low_bits_fall
wait_low_bits_fall:
	lui	$t2, %hi(bench_count)
	lw	$v1, %lo(bench_count)($t2)
	b	2f
	nop
1:	andi	$v0, $v1, 0xffff
	beqz	$v0, 3f
	nop
2:	lw	$v0, 0($a0)
	nop
	andi	$v0, $v0, 1
	beqz	$v0, 1b
	addiu	$v1, $v1, 1
3:	jr	$ra
	sw	$v1, %lo(bench_count)($t2)

# The exception vector, copied to 0x80000080, and the handler it leads to: a vertical blank
# is acknowledged and counted in vblank_count; then back to EPC.
	.globl waits_vector
	.globl waits_vector_end
waits_vector:
	lui	$k0, %hi(waits_interrupt)
	addiu	$k0, $k0, %lo(waits_interrupt)
	jr	$k0
	nop
waits_vector_end:

waits_interrupt:
	lui	$k0, 0x1F80
	lw	$k1, 0x1070($k0)
	nop
	andi	$k1, $k1, 1
	beqz	$k1, 1f
	addiu	$k1, $zero, -2
	sw	$k1, 0x1070($k0)
	lui	$k0, %hi(vblank_count)
	lw	$k1, %lo(vblank_count)($k0)
	nop
	addiu	$k1, $k1, 1
	sw	$k1, %lo(vblank_count)($k0)
1:	mfc0	$k0, $14
	nop
	jr	$k0
	rfe
