# One short guest function per kind of instruction the overlay generator translates, each
# reading its inputs from a0-a3 and the data block at s0 and leaving results in v0, v1,
# t0-t3, HI/LO, coprocessor registers and the data block. The generator's code for each is
# checked against the interpreter on the same words and inputs.
	.set noreorder
	.set noat
	.text

	.globl alu_reg
alu_reg:
	addu	$v0, $a0, $a1
	subu	$v1, $a0, $a1
	and	$t0, $a0, $a1
	or	$t1, $a0, $a2
	xor	$t2, $a1, $a3
	nor	$t3, $a0, $a3
	slt	$t4, $a0, $a1
	sltu	$t5, $a0, $a1
	add	$t6, $a2, $a3
	sub	$t7, $a2, $a3
	jr	$ra
	addu	$zero, $a0, $a1

	.globl shifts
shifts:
	sll	$v0, $a0, 7
	srl	$v1, $a1, 13
	sra	$t0, $a1, 31
	sllv	$t1, $a0, $a2
	srlv	$t2, $a1, $a3
	srav	$t3, $a1, $a2
	jr	$ra
	sll	$zero, $zero, 0

	.globl alu_imm
alu_imm:
	addiu	$v0, $a0, -32768
	addi	$v1, $a1, 32767
	slti	$t0, $a2, -5
	sltiu	$t1, $a3, -1
	andi	$t2, $a0, 0xF0F0
	ori	$t3, $a1, 0x8001
	xori	$t4, $a2, 0xFFFF
	lui	$t5, 0x8765
	jr	$ra
	nop

	.globl muldiv
muldiv:
	mult	$a0, $a1
	mflo	$v0
	mfhi	$v1
	multu	$a0, $a1
	mflo	$t0
	mfhi	$t1
	div	$zero, $a0, $a1
	mflo	$t2
	mfhi	$t3
	divu	$zero, $a2, $a3
	mflo	$t4
	mfhi	$t5
	mthi	$a2
	mtlo	$a3
	jr	$ra
	nop

	.globl loads
loads:
	lb	$v0, 3($s0)
	lbu	$v1, 7($s0)
	lh	$t0, 2($s0)
	lhu	$t1, 6($s0)
	lw	$t2, 8($s0)
	lw	$t3, 12($s0)
	lwl	$t3, 5($s0)
	lwr	$t3, 2($s0)
	addu	$t4, $t2, $t3
	lw	$t5, 0($s0)
	nop
	addu	$t6, $t5, $t5
	lw	$t7, 4($s0)
	lw	$t8, 8($s0)
	jr	$ra
	addu	$t9, $t7, $t8

	.globl stores
stores:
	sb	$a0, 16($s0)
	sh	$a1, 18($s0)
	sw	$a2, 20($s0)
	swl	$a3, 25($s0)
	swr	$a0, 30($s0)
	sw	$a1, 32($s0)
	lw	$v0, 32($s0)
	jr	$ra
	sw	$v0, 36($s0)

	.globl branches
branches:
	addu	$v0, $zero, $zero
	beq	$a0, $a1, 1f
	addiu	$v0, $v0, 1
	addiu	$v0, $v0, 2
1:	bne	$a0, $a1, 2f
	addiu	$v0, $v0, 4
	addiu	$v0, $v0, 8
2:	blez	$a2, 3f
	addiu	$v0, $v0, 16
	addiu	$v0, $v0, 32
3:	bgtz	$a2, 4f
	addiu	$v0, $v0, 64
	addiu	$v0, $v0, 128
4:	bltz	$a3, 5f
	addiu	$v0, $v0, 256
	addiu	$v0, $v0, 512
5:	bgez	$a3, 6f
	addiu	$v0, $v0, 1024
	addiu	$v0, $v0, 2048
6:	addu	$v1, $ra, $zero
	bltzal	$a0, 7f
	addiu	$v0, $v0, 4096
7:	bgezal	$a0, 8f
	addiu	$v0, $v0, 8192
8:	addu	$t0, $ra, $zero
	jr	$v1
	addu	$ra, $v1, $zero

	.globl loop
loop:
	addu	$v0, $zero, $zero
	andi	$t0, $a2, 63
1:	addu	$v0, $v0, $a0
	xor	$v0, $v0, $t0
	bne	$t0, $zero, 1b
	addiu	$t0, $t0, -1
	j	2f
	addiu	$v1, $v0, 3
	addiu	$v1, $v1, 100
2:	jr	$ra
	nop

	.globl leaf
leaf:
	addu	$v0, $a0, $a1
	jr	$ra
	sll	$v0, $v0, 1

	.globl calls
calls:
	addiu	$sp, $sp, -16
	sw	$ra, 12($sp)
	jal	leaf
	addu	$a1, $a1, $a2
	addu	$s1, $v0, $zero
	lui	$t9, %hi(leaf)
	addiu	$t9, $t9, %lo(leaf)
	jalr	$t9
	addu	$a0, $a0, $a3
	addu	$v0, $v0, $s1
	lw	$ra, 12($sp)
	jr	$ra
	addiu	$sp, $sp, 16

	.globl cop0
cop0:
	mfc0	$t0, $12
	mtc0	$t0, $12
	mfc0	$v0, $12
	mtc0	$a0, $14
	mfc0	$v1, $14
	addu	$t1, $v1, $v0
	jr	$ra
	nop

	.globl cop2
cop2:
	mtc2	$a0, $9
	mtc2	$a1, $10
	mtc2	$a2, $11
	ctc2	$a3, $13
	mfc2	$v0, $9
	cfc2	$v1, $13
	lwc2	$12, 8($s0)
	swc2	$10, 40($s0)
	.word	0x4A600012
	mfc2	$t0, $9
	mfc2	$t1, $25
	jr	$ra
	nop

	.globl sys
sys:
	addiu	$a0, $zero, 1
	syscall
	addiu	$a0, $zero, 2
	syscall
	addiu	$v0, $v0, 5
	jr	$ra
	nop
# Moves of a precise screen position (SXY2, seeded by the test) through registers, memory
# and the GTE, for the PGXP hooks: the shadows they leave are compared.
	.globl precise
precise:
	mfc2	$t0, $14
	addu	$t1, $t0, $zero
	sw	$t1, 48($s0)
	lw	$t2, 48($s0)
	sh	$t2, 52($s0)
	lh	$t3, 52($s0)
	sll	$t4, $t0, 16
	addiu	$t5, $t0, 16
	mtc2	$t2, $12
	swc2	$12, 56($s0)
	lwc2	$13, 48($s0)
	mthi	$t0
	mfhi	$t6
	lui	$t7, 0x1234
	ori	$t7, $t7, 0x10
	sb	$t3, 60($s0)
	mult	$t0, $t1
	jr	$ra
	nop

# A poll of two devices: root counter 0 restarted and read around a run of plain
# instructions, then GPUSTAT read until its line flag turns at a vertical blank, with the
# counter read again when it does. The results land in v0, v1 and t2-t4.
	.globl poll
poll:
	lui	$t9, 0x1F80
	sw	$zero, 0x1104($t9)	# counter 0 in mode 0: the write restarts it from 0
	lw	$v0, 0x1100($t9)
	addu	$t0, $a0, $a1
	xor	$t0, $t0, $a2
	sll	$t1, $t0, 3
	subu	$t0, $t1, $t0
	or	$t1, $t0, $a3
	srl	$t0, $t1, 5
	addu	$t0, $t0, $a0
	and	$t1, $t0, $a1
	nor	$t0, $t1, $a2
	sra	$t1, $t0, 2
	addu	$t0, $t1, $t0
	xor	$t1, $t0, $a3
	sll	$t0, $t1, 1
	addu	$t1, $t0, $a1
	subu	$t0, $t1, $a2
	or	$t1, $t0, $a0
	srl	$t0, $t1, 7
	addu	$t1, $t0, $t1
	xor	$t0, $t1, $a1
	addu	$t1, $t0, $a3
	lw	$v1, 0x1100($t9)
	lui	$t8, 0x8000
	lw	$t1, 0x1814($t9)
	and	$t1, $t1, $t8
	addu	$t2, $zero, $zero
1:	addu	$t0, $t0, $a0
	xor	$t0, $t0, $a1
	sll	$t5, $t0, 2
	addu	$t0, $t5, $t0
	srl	$t5, $t0, 3
	xor	$t0, $t5, $a2
	lw	$t3, 0x1814($t9)
	and	$t3, $t3, $t8
	beq	$t3, $t1, 1b
	addiu	$t2, $t2, 1
	lw	$t4, 0x1100($t9)
	jr	$ra
	nop

	.globl kinds_end
kinds_end:
