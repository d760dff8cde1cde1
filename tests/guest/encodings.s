# Exact encodings the test compares word by word.
	.set noreorder
	.set noat
	.text
	.globl start
start:
	addiu	$v0, $zero, 1
	lui	$at, 0x1F80
	lw	$t0, 0x1070($at)
	.globl branch_site
branch_site:
	beq	$t0, $zero, start
	nop
	jal	0x80020000
	nop
	jr	$ra
	nop
	.globl handler
handler:
	syscall	0
	rfe
	break	7		# code field 0x1C00, the compiler's division-by-zero guard
