# kprintf: A0:3Fh as a library stub makes it (ra stays the caller's). dprintf: a jump to
# the ROM's compact debug-port print.
#
# print_front stands in for the device layer's formatted print front end (the routine
# A0:3Fh reaches in the user's image) until its translation lands: a1-a3 into the
# caller's argument area, then the engine with the byte output routine, 0 as its extra
# word, the format, and the address of the second argument.
	.set noreorder
	.text
	.globl kprintf
	.ent kprintf
kprintf:
	li	$t2, 0xA0
	jr	$t2
	li	$t1, 0x3F
	.end kprintf

	.globl dprintf
	.ent dprintf
dprintf:
	lui	$t2, 0xBFC0
	ori	$t2, $t2, 0x91EC
	jr	$t2
	nop
	.end dprintf

	.globl print_front
	.ent print_front
print_front:
	sw	$a1, 4($sp)
	sw	$a2, 8($sp)
	sw	$a3, 12($sp)
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	move	$a2, $a0
	addiu	$a3, $sp, 28
	lui	$a0, 0xBFC0
	ori	$a0, $a0, 0x4668
	move	$a1, $zero
	lui	$t0, 0xBFC0
	ori	$t0, $t0, 0x88F0
	jalr	$t0
	nop
	lw	$ra, 20($sp)
	addiu	$sp, $sp, 24
	jr	$ra
	nop
	.end print_front
