# A stage's code module as the synthetic disc carries it until the stage content's own: loaded
# at 0x801D8000, its per-frame routine (the stage scenes call it every frame) does nothing.
	.set noreorder
	.text
	.globl	module_frame
module_frame:
	jr	$ra
	nop
