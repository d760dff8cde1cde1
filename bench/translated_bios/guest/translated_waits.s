# Waits of the shapes games write, run translated by bench_machine on the game harness
# (translated_waits_routines.cpp is written from these words, which the game image holds
# where they lie). Each is called once a field by the main loop of counted_waits.c with
# a0 = the polls it may make, and returns 1 on the blank, 0 when the polls ran out.
	.set noreorder
	.set noat
	.text

# The shape of the game's CD command waits: the next blank's count taken, then every pass
# asks the blank count of a routine (a0 = -1) and counts itself in a RAM word (0x801C8000,
# on a page of its own).
	.globl bench_call_wait
bench_call_wait:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	sw	$s1, 16($sp)
	sw	$s0, 12($sp)
	move	$s1, $a0
	jal	bench_blank_count
	li	$a0, -1
	addiu	$s0, $v0, 1
	lui	$v1, 0x801D
	sw	$zero, -0x8000($v1)
1:	jal	bench_blank_count
	li	$a0, -1
	slt	$v0, $v0, $s0
	beqz	$v0, 3f
	lui	$v1, 0x801D
	lw	$v0, -0x8000($v1)
	nop
	addiu	$v0, $v0, 1
	sw	$v0, -0x8000($v1)
	bne	$v0, $s1, 1b
	nop
	b	4f
	move	$v0, $zero
3:	li	$v0, 1
4:	lw	$ra, 20($sp)
	lw	$s1, 16($sp)
	lw	$s0, 12($sp)
	jr	$ra
	addiu	$sp, $sp, 24

# v0 = the game's vertical-blank count (0x800D9F9C), which its blank layer advances.
	.globl bench_blank_count
bench_blank_count:
	lui	$v0, 0x800E
	lw	$v0, -0x6064($v0)
	jr	$ra
	nop

# I_STAT's blank bit polled with the passes counted down in a0; the blank acknowledged.
	.globl bench_istat_wait
bench_istat_wait:
	lui	$v1, 0x1F80
1:	lw	$v0, 0x1070($v1)
	nop
	andi	$v0, $v0, 1
	bnez	$v0, 2f
	addiu	$a0, $a0, -1
	bnez	$a0, 1b
	nop
	jr	$ra
	move	$v0, $zero
2:	li	$v0, -2
	sw	$v0, 0x1070($v1)
	jr	$ra
	li	$v0, 1

# The same wait with GPUSTAT read first each pass: the blank is looked for only while the
# GPU is ready for a command (bit 26); the passes counted down in a0 either way.
	.globl bench_gpustat_wait
bench_gpustat_wait:
	lui	$v1, 0x1F80
1:	lw	$v0, 0x1814($v1)
	lui	$t0, 0x0400
	and	$v0, $v0, $t0
	beqz	$v0, 2f
	nop
	lw	$v0, 0x1070($v1)
	nop
	andi	$v0, $v0, 1
	bnez	$v0, 3f
	nop
2:	addiu	$a0, $a0, -1
	bnez	$a0, 1b
	nop
	jr	$ra
	move	$v0, $zero
3:	li	$v0, -2
	sw	$v0, 0x1070($v1)
	jr	$ra
	li	$v0, 1
