# The front end's code module as the card run's disc carries it, from its load address: the
# title's module routine, which the scene frame calls once a frame. It raises the scene step
# from 0 to 1 when the screen has stood at step 0 for four frames (the title screen and the
# menu wait for their opening picture to be complete).
	.set noreorder
	.text

	.globl	title_frame
title_frame:
	lui	$t0, 0x801D
	lb	$t1, 0x1848($t0)	# scene_step
	bnez	$t1, 1f
	lui	$t2, %hi(frames)
	lw	$t3, %lo(frames)($t2)
	addiu	$t3, $t3, 1
	slti	$t4, $t3, 4
	bnez	$t4, 1f
	sw	$t3, %lo(frames)($t2)
	li	$t1, 1
	sb	$t1, 0x1848($t0)
	sw	$zero, %lo(frames)($t2)
1:	jr	$ra
	nop

	.globl	frames
frames:
	.word	0
