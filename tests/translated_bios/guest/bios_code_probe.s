# Routines of no translated code for the tests of BIOS code run interpreted from the image:
# assembled at a free place of the ROM, and (the position-independent one) copied into the
# kernel's and the intro shell's windows.
	.set noreorder
	.set noat
	.text

# v0 = 1 + 2 + ... + a0 (a0 > 0): a loop inside one routine.
	.globl rom_sum
rom_sum:
	move	$v0, $zero
1:	addu	$v0, $v0, $a0
	addiu	$a0, $a0, -1
	bgtz	$a0, 1b
	nop
	jr	$ra
	nop

# v0 = the translated string length of a0, plus 100: a call into translated code and back.
	.globl rom_calls
rom_calls:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	jal	0xBFC059CC
	nop
	lw	$ra, 20($sp)
	addiu	$v0, $v0, 100
	jr	$ra
	addiu	$sp, $sp, 24

# v0 = 2 * a0 + 1, with no absolute address: it runs wherever it is copied.
	.globl twice_plus_one
twice_plus_one:
	addu	$v0, $a0, $a0
	jr	$ra
	addiu	$v0, $v0, 1
	.globl twice_plus_one_end
twice_plus_one_end:

# One instruction that a test puts right before a translated routine's entry.
	.globl set_v0
set_v0:
	addiu	$v0, $zero, 99
