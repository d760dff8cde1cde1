# The poll loop of the vertical-sync routine's bounded wait as instruction words, from the
# two words before its count-down (0x800CE070, where the section's alignment puts the first)
# to the end of its re-read of the blank counter (0x800CE0DC), for a
# game image that is to hold them where the loop lies: the loop counting of translated code
# follows a pass through the words the routine was translated from, and filler words stop
# it. The time-out's calls between the two blocks never run in a counted pass and are left
# as nops.
	.set noreorder
	.set noat
	.text
	.globl vsync_wait_loop
vsync_wait_loop:
	nop				# the entry test's delay slot
	nop
count_down:
	lw	$v0, 16($sp)		# the polls left, counted down in the frame
	nop
	addiu	$v0, $v0, -1
	sw	$v0, 16($sp)
	lw	$v1, 16($sp)
	addiu	$v0, $zero, -1
	bne	$v1, $v0, reread	# until the count reaches -1
	nop
	.rept	11			# the time-out's calls
	nop
	.endr
reread:
	lui	$v0, %hi(0x800D9F9C)	# vblank_count
	lw	$v0, %lo(0x800D9F9C)($v0)
	nop
	slt	$v0, $v0, $a0
	bne	$v0, $zero, count_down
	nop
