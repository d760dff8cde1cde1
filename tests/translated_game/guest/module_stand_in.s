# A stand-in for the code module the game loads from the disc, at the entries the card
# screens call: each keeps its number and a0-a3 as five words at the log pointer (the word
# at module_log), moves the pointer on and returns.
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

# Laid out from 0x801D95D8 (the heading entry).
	entry	module_heading, 2
	.org	0x801D9660 - 0x801D95D8
	entry	module_screen_open, 1
	.org	0x801D96C8 - 0x801D95D8
	entry	module_text, 3
	.org	0x801D9724 - 0x801D95D8
	entry	module_prompt, 4
	.org	0x801D9770 - 0x801D95D8
	entry	module_entry_show, 5
	.globl	module_log
module_log:
	.word	0
