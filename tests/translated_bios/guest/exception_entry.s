# The kernel's exception entry (0x27AC-0x280F) as the instruction words its translated body
# carries: k0 = the current thread control block's register area, at, v0, v1 and ra saved,
# Cause and EPC read (0x279C), and on at the rest of the save (0x2818), or at its adjustment
# past a GTE command the interrupt was taken on (0x2814). A library's start-up may lay its
# own words over the first fourteen (the head); the entry then runs interpreted from RAM,
# and the bootable image's kernel holds the words after the head (the tail) for that run.
	.set noreorder
	.set noat
	.text
	.space	12		# from 0x27A0, where the section starts aligned

	.globl	head
head:				# 0x27AC
	nop
	nop
	nop
	nop
	addiu	$k0, $zero, 0x100	# the queue array's word; +8 the process table's
	lw	$k0, 8($k0)
	nop
	lw	$k0, 0($k0)		# the current thread control block
	nop
	addi	$k0, $k0, 8		# its register n at +4n
	sw	$at, 4($k0)
	sw	$v0, 8($k0)
	sw	$v1, 12($k0)
	sw	$ra, 124($k0)

	.globl	tail
tail:				# 0x27E4
	jal	0x279C			# v0 = Cause, v1 = EPC
	nop
	andi	$v0, $v0, 0x3C
	bne	$v0, $zero, head + 0x2818 - 0x27AC
	nop
	lw	$v0, 0($v1)		# an interrupt: the instruction it was taken on
	nop
	srl	$v0, $v0, 24
	andi	$v0, $v0, 0xFE
	addiu	$at, $zero, 0x4A	# a GTE command goes on into the adjustment
	bne	$v0, $at, head + 0x2818 - 0x27AC
	.globl	end
end:				# 0x2810: the delay slot, the save's first word; 0x2814 the adjustment
