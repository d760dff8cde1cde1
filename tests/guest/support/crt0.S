# Entry of a bare-metal guest program. The loader sets pc, gp and sp from the
# PS-X EXE header; gp is set again here so the program also runs when only pc is.
	.section .text.start, "ax", @progbits
	.set noreorder
	.globl _start
	.ent _start
_start:
	la	$gp, _gp
	la	$t0, __bss_start
	la	$t1, _end
1:	sltu	$t2, $t0, $t1
	beqz	$t2, 2f
	nop
	sw	$zero, 0($t0)
	b	1b
	addiu	$t0, $t0, 4
2:	jal	main
	nop
	la	$t0, guest_exit_status
	sw	$v0, 0($t0)
	# Nothing to return to: park here until the host stops the machine.
3:	b	3b
	nop
	.end _start

	.section .bss
	.align 2
	.globl guest_exit_status
guest_exit_status:
	.space 4
