# A loop of GTE commands that the vertical blank interrupts, the command at the loop's head
# (where the interpreter takes interrupts). IR0 = 1; each pass runs GPL (MAC1 += IR0 x IR1)
# and sets IR1 = 1 again, so MAC1 counts the commands that ran; s0 counts the passes. It runs until `ticks` reaches `wanted` (each delivery handled by `queue_first`,
# which keeps the saved pc of each in `seen`), then stores s0 in `passes` and MAC1 in
# `commands` and returns.
	.set noreorder
	.set noat
	.text
	.globl main
main:
	addiu	$t0, $zero, 1
	mtc2	$t0, $8
	mtc2	$zero, $25
	move	$s0, $zero
	lui	$s1, %hi(ticks)
	lui	$s2, %hi(wanted)
	lw	$s2, %lo(wanted)($s2)
	addiu	$t1, $zero, 1
	mtc2	$t1, $9
	nop
	nop
	.globl command
command:
	.word	0x4A00003E
	addiu	$s0, $s0, 1
	mtc2	$t1, $9
	lw	$t2, %lo(ticks)($s1)
	nop
	bne	$t2, $s2, command
	nop
	mfc2	$t3, $25
	lui	$at, %hi(passes)
	sw	$s0, %lo(passes)($at)
	lui	$at, %hi(commands)
	jr	$ra
	sw	$t3, %lo(commands)($at)

	.globl queue_first
queue_first:
	lui	$t0, 0x1F80
	addiu	$t1, $zero, -2
	sw	$t1, 0x1070($t0)
	lui	$t2, %hi(ticks)
	lw	$t3, %lo(ticks)($t2)
	lw	$t4, 0x108($zero)
	addiu	$t5, $t3, 1
	sw	$t5, %lo(ticks)($t2)
	lw	$t4, 0($t4)
	sll	$t3, $t3, 2
	lw	$t5, 136($t4)
	lui	$t2, %hi(seen)
	addu	$t2, $t2, $t3
	jal	0x29CC
	sw	$t5, %lo(seen)($t2)

	.align	2
	.globl ticks
ticks:	.word 0
	.globl wanted
wanted:	.word 0
	.globl passes
passes:	.word 0
	.globl commands
commands:	.word 0
	.globl seen
seen:	.space 256
