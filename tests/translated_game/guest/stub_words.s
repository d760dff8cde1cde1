# Kernel-call stubs and the critical-section wrappers as the assembler makes them, for the
# tests of the image's builders: each stub loads its vector and number and jumps to the
# vector; each wrapper issues SYSCALL with its function in a0 and returns.
	.set noreorder
	.text
	.globl stub_a0_3f
stub_a0_3f:
	li	$t2, 0xA0
	jr	$t2
	li	$t1, 0x3F
	nop
	.globl stub_b0_07
stub_b0_07:
	li	$t2, 0xB0
	jr	$t2
	li	$t1, 0x07
	nop
	.globl stub_c0_0a
stub_c0_0a:
	li	$t2, 0xC0
	jr	$t2
	li	$t1, 0x0A
	nop
	.globl enter_critical
enter_critical:
	li	$a0, 1
	syscall
	jr	$ra
	nop
	.globl leave_critical
leave_critical:
	li	$a0, 2
	syscall
	jr	$ra
	nop
	.globl stub_words_end
stub_words_end:
