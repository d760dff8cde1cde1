# The jump stubs the unresolved-transfer trap follows in place, and one it cannot: the
# trap decodes these words from guest RAM.
	.set noreorder
	.set noat
	.text
	.globl j_stub
j_stub:
	j	0x80030040
	nop
	.globl jr_stub
jr_stub:
	jr	$t3
	nop
	.globl addiu_jr_stub
addiu_jr_stub:
	addiu	$t2, $zero, 0x40
	jr	$t2
	addiu	$t1, $zero, 0x59
	.globl lui_addiu_stub
lui_addiu_stub:
	lui	$t0, 0x8001
	addiu	$t0, $t0, -4
	jr	$t0
	nop
	.globl lui_ori_stub
lui_ori_stub:
	lui	$t0, 0x8001
	ori	$t0, $t0, 0x8004
	jr	$t0
	nop
	.globl table_stub
table_stub:
	lui	$t0, %hi(jump_table)
	addiu	$t0, $t0, %lo(jump_table)
	sll	$t1, $a0, 2
	addu	$t0, $t0, $t1
	lw	$t0, 0($t0)
	nop
	jr	$t0
	nop
	.globl table_offset_stub
table_offset_stub:
	lui	$t0, %hi(jump_table)
	addiu	$t0, $t0, %lo(jump_table)
	sll	$t1, $a0, 2
	addu	$t0, $t1, $t0
	lw	$t0, 4($t0)
	jr	$t0
	nop
	.globl unresolvable
unresolvable:
	addu	$v0, $a0, $a1
	sw	$v0, 0($a2)
	jr	$ra
	nop
	.globl jump_table
jump_table:
	.word	0x80040000
	.word	0x80040100
	.word	0x80040200
