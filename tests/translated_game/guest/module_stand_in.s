# A stand-in for the code module the game loads from the disc, at the entries the game's
# code calls (the card screens' texts, the post-movie show, the routines of four effect
# kinds): each keeps its number and a0-a3 as five words at the log pointer (the word at
# module_log), moves the pointer on and returns.
	.set noreorder
	.text

	.macro	entry name, number
	.globl	\name
\name:
	lui	$t0, %hi(module_log)
	lw	$t1, %lo(module_log)($t0)
	li	$t2, \number
	sw	$t2, 0($t1)
	sw	$a0, 4($t1)
	sw	$a1, 8($t1)
	sw	$a2, 12($t1)
	sw	$a3, 16($t1)
	addiu	$t1, $t1, 20
	jr	$ra
	sw	$t1, %lo(module_log)($t0)
	.endm

# Laid out from 0x801D8FD8 (the first effect routine).
	entry	module_effect_36, 6
	.org	0x801D95D8 - 0x801D8FD8
	entry	module_heading, 2
	.org	0x801D9660 - 0x801D8FD8
	entry	module_screen_open, 1
	.org	0x801D96C8 - 0x801D8FD8
	entry	module_text, 3
	.org	0x801D9724 - 0x801D8FD8
	entry	module_prompt, 4
	.org	0x801D9770 - 0x801D8FD8
	entry	module_entry_show, 5
	.org	0x801D9B9C - 0x801D8FD8
	entry	module_effect_38, 7
	.org	0x801DA450 - 0x801D8FD8
	entry	module_effect_41, 8
	.org	0x801DB2C4 - 0x801D8FD8
	entry	module_effect_58, 9
	.org	0x801DB88C - 0x801D8FD8
	entry	module_show, 10
	.globl	module_log
module_log:
	.word	0
