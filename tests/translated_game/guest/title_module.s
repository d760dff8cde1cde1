# Code module 0 as the synthetic disc carries it (the title's and the card screens' module,
# loaded at 0x801D8000). The game's own module draws the title's opening picture; this one
# only does what the game's code relies on: its frame routine, called by the title scene
# every frame, raises `scene_step` from 0 to 1 once the picture of the screen shown is
# complete (after a plain count of frames: five on the title screen, three on the menu),
# and the entries the stage select's set-up, the card screens, the post-movie show and four
# effect kinds call take their arguments and return.
	.set noreorder
	.text

	.equ	scene_state, 0x801CF840
	.equ	scene_substate, 0x801CF844
	.equ	scene_step, 0x801D1848

	.globl	module_frame
module_frame:
	lui	$t0, %hi(scene_state)
	lb	$t1, %lo(scene_state)($t0)
	li	$t2, 1
	bne	$t1, $t2, 9f			# only the front end's title scene
	lui	$t0, %hi(scene_step)
	lb	$t1, %lo(scene_step)($t0)
	lui	$t3, %hi(scene_substate)
	bnez	$t1, 9f				# the picture is up already
	lb	$t3, %lo(scene_substate)($t3)
	li	$t4, 1
	beq	$t3, $t4, 1f			# the title screen: five frames
	li	$t5, 5
	li	$t4, 2
	bne	$t3, $t4, 9f			# neither the title screen nor the menu
	li	$t5, 3				# the menu: three frames
1:	lui	$t6, %hi(shown_screen)
	lw	$t7, %lo(shown_screen)($t6)
	lui	$t8, %hi(frames_shown)
	beq	$t7, $t3, 2f
	lw	$t9, %lo(frames_shown)($t8)
	move	$t9, $zero			# another screen: its count starts again
	sw	$t3, %lo(shown_screen)($t6)
2:	nop					# the count's load
	addiu	$t9, $t9, 1
	bne	$t9, $t5, 3f
	sw	$t9, %lo(frames_shown)($t8)
	li	$t1, 1				# complete: the step raised
	sb	$t1, %lo(scene_step)($t0)
	sw	$zero, %lo(frames_shown)($t8)
	li	$t1, -1
	sw	$t1, %lo(shown_screen)($t6)
3:	jr	$ra
	nop
9:	lui	$t6, %hi(shown_screen)		# away from a screen's opening: no count kept
	li	$t1, -1
	jr	$ra
	sw	$t1, %lo(shown_screen)($t6)

	.globl	shown_screen
shown_screen:
	.word	-1
	.globl	frames_shown
frames_shown:
	.word	0

	.macro	entry name
	.globl	\name
\name:
	jr	$ra
	nop
	.endm

# The entries the game's code calls at their addresses.
	.org	0x801D8EA0 - 0x801D8000
	entry	module_select_setup
	.org	0x801D8FD8 - 0x801D8000
	entry	module_effect_36
	.org	0x801D95D8 - 0x801D8000
	entry	module_heading
	.org	0x801D9660 - 0x801D8000
	entry	module_screen_open
	.org	0x801D96C8 - 0x801D8000
	entry	module_text
	.org	0x801D9724 - 0x801D8000
	entry	module_prompt
	.org	0x801D9770 - 0x801D8000
	entry	module_entry_show
	.org	0x801D9B9C - 0x801D8000
	entry	module_effect_38
	.org	0x801DA450 - 0x801D8000
	entry	module_effect_41
	.org	0x801DB2C4 - 0x801D8000
	entry	module_effect_58
	.org	0x801DB88C - 0x801D8000
	entry	module_show
