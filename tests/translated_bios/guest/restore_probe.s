# A return through a saved register set. The program saves its registers with the BIOS's
# save routine (0xBFC066B0) and counts the save call's returns. On the first, with s0 and s7
# changed, it either returns through the buffer at once with value from
# another stack pointer (mode 0) or spins until the interrupt handler returns through it
# with 5 (mode 1: the test puts a jump to the handler at the exception vector). On the
# second it records v0, s0, s7 and sp and returns to its caller.
	.set noreorder
	.set noat
	.text
	.globl main
main:
	addiu	$sp, $sp, -8
	sw	$ra, 4($sp)
	lui	$s0, 0x5500
	ori	$s0, $s0, 0x0005
	lui	$s7, 0x7700
	ori	$s7, $s7, 0x0077
	lui	$t9, 0xBFC0
	ori	$t9, $t9, 0x66B0
	lui	$a0, %hi(buffer)
	jalr	$t9
	addiu	$a0, $a0, %lo(buffer)
	lui	$at, %hi(returns)
	lw	$t0, %lo(returns)($at)
	nop
	addiu	$t0, $t0, 1
	sw	$t0, %lo(returns)($at)
	addiu	$t1, $zero, 1
	bne	$t0, $t1, 2f
	nop
	lui	$s0, 0
	lui	$s7, 0
	lui	$at, %hi(mode)
	lw	$t0, %lo(mode)($at)
	nop
	bnez	$t0, seen_spin
	nop
	lui	$at, %hi(value)
	lw	$a1, %lo(value)($at)
	lui	$a0, %hi(buffer)
	addiu	$a0, $a0, %lo(buffer)
	lui	$t9, 0xBFC0
	ori	$t9, $t9, 0x66EC
	jr	$t9
	addiu	$sp, $sp, -64
	.globl seen_spin
seen_spin:
	b	seen_spin
	nop
2:	lui	$at, %hi(result)
	sw	$v0, %lo(result)($at)
	lui	$at, %hi(seen_s0)
	sw	$s0, %lo(seen_s0)($at)
	lui	$at, %hi(seen_s7)
	sw	$s7, %lo(seen_s7)($at)
	lui	$at, %hi(seen_sp)
	sw	$sp, %lo(seen_sp)($at)
	lw	$ra, 4($sp)
	jr	$ra
	addiu	$sp, $sp, 8

	.globl handler
handler:
	lui	$a0, %hi(buffer)
	addiu	$a0, $a0, %lo(buffer)
	lui	$t9, 0xBFC0
	ori	$t9, $t9, 0x66EC
	jr	$t9
	addiu	$a1, $zero, 5

	.align 2
	.globl buffer
buffer:
	.space 48
	.globl mode
mode:
	.word 0
	.globl value
value:
	.word 0
	.globl returns
returns:
	.word 0
	.globl result
result:
	.word 0
	.globl seen_s0
seen_s0:
	.word 0
	.globl seen_s7
seen_s7:
	.word 0
	.globl seen_sp
seen_sp:
	.word 0
