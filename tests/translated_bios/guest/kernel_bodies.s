# The kernel calls that no translated routine serves, as the tests' bootable image carries
# them in its ROM: small bodies written from the calls' contracts, which the machine runs
# interpreted from the image as it runs the user's own image's code there.
#
# A ring record (the TTY's receive ring at 0xAF40 is one): +0 flags, +4 the next value to be
# taken, +8 where the next value goes, +12 a data area of 256 bytes. Empty when both
# pointers are equal; a value that would make them equal is dropped (the ring is full).
	.set noreorder
	.set noat
	.text

# C0:15h: a0 = a ring record, a1 = a received value: the value's low byte into the ring.
	.globl ring_put
ring_put:
	lw	$t0, 8($a0)
	addiu	$t2, $a0, 12 + 256
	addiu	$t1, $t0, 1
	bne	$t1, $t2, 1f
	nop
	addiu	$t1, $a0, 12
1:	lw	$t2, 4($a0)
	nop
	beq	$t1, $t2, 2f
	nop
	sb	$a1, 0($t0)
	sw	$t1, 8($a0)
2:	jr	$ra
	nop

# C0:16h: console input scan: every byte the serial line holds goes into the TTY's ring.
	.globl input_scan
input_scan:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
1:	jal	0xBFC07A24		# the line's receive poll: 0, or 0x100 | the byte
	nop
	beqz	$v0, 2f
	move	$a1, $v0
	li	$a0, 0xAF40
	li	$t2, 0xC0
	jalr	$t2
	li	$t1, 0x15		# C0:15h
	b	1b
	nop
2:	lw	$ra, 20($sp)
	nop
	jr	$ra
	addiu	$sp, $sp, 24

# C0:17h: a0 = a ring record that is not empty: its next byte in v0, taken out.
	.globl ring_take
ring_take:
	lw	$t0, 4($a0)
	addiu	$t2, $a0, 12 + 256
	lbu	$v0, 0($t0)
	addiu	$t0, $t0, 1
	bne	$t0, $t2, 1f
	nop
	addiu	$t0, $a0, 12
1:	jr	$ra
	sw	$t0, 4($a0)

# C0:19h: a0 = a message: the input/output abort prints it and fails (-1), which becomes
# the result of the transfer that jumped here.
	.globl io_abort
io_abort:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	move	$a1, $a0
	la	$a0, abort_format
	li	$t2, 0xA0
	jalr	$t2
	li	$t1, 0x3F		# A0:3Fh printf
	lw	$ra, 20($sp)
	li	$v0, -1
	jr	$ra
	addiu	$sp, $sp, 24

# C0:1Ah: a0 = the memory card's find mode (0 files in use, else deleted files), kept in
# the last word of the kernel's data area; C0:1Dh answers it.
	.globl set_find_mode
set_find_mode:
	li	$t0, 0xB158
	jr	$ra
	sw	$a0, 0($t0)

	.globl get_find_mode
get_find_mode:
	li	$t0, 0xB158
	lw	$v0, 0($t0)
	jr	$ra
	nop

# A0:A1h: a0 = failure class letter, a1 = code: printed, then the machine stays in a loop
# that still takes interrupts; the report does not return.
	.globl boot_failure
boot_failure:
	addiu	$sp, $sp, -24
	move	$a2, $a1
	move	$a1, $a0
	la	$a0, failure_format
	li	$t2, 0xA0
	jalr	$t2
	li	$t1, 0x3F		# A0:3Fh printf
	.globl boot_failure_halt
boot_failure_halt:
	b	boot_failure_halt
	nop

	.align 2
abort_format:
	.asciz "io abort: %s\n"
	.align 2
failure_format:
	.asciz "system error %c %x\n"
	.align 2
