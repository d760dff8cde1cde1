# A kernel call as a library stub makes it: the vector and the function number from the
# fifth and sixth arguments, then a jump (ra stays the caller's, so the called routine
# returns straight to it).
	.set noreorder
	.text
	.globl kernel_call
	.ent kernel_call
kernel_call:
	lw	$t2, 16($sp)
	lw	$t1, 20($sp)
	jr	$t2
	nop
	.end kernel_call
