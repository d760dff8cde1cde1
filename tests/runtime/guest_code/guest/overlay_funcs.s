# The guest functions of the overlay tests, placed above the game's text as code loaded
# at run time. The fixture libraries (overlay/overlay_fixture.cpp) carry native versions
# of mix, sum, poke and twice; caller has none and always runs interpreted.
	.set noreorder
	.set noat
	.text

# v0 = ((a0 + a1) << 2) - a2; v1 = v0 ^ 0x55
	.globl mix
mix:
	addu	$v0, $a0, $a1
	sll	$v0, $v0, 2
	subu	$v0, $v0, $a2
	jr	$ra
	xori	$v1, $v0, 0x55

# v0 = a0 * a1 by repeated addition (a1 >= 1); sum_loop and sum_done start blocks.
	.globl sum
sum:
	addu	$v0, $zero, $zero
	.globl sum_loop
sum_loop:
	addu	$v0, $v0, $a0
	addiu	$a1, $a1, -1
	bne	$a1, $zero, sum_loop
	nop
	.globl sum_done
sum_done:
	jr	$ra
	nop

# *(u32*)a1 = a0
	.globl poke
poke:
	sw	$a0, 0($a1)
	jr	$ra
	nop

# v0 = mix(a0, a1, a2) + 1, through a stack frame
	.globl twice
twice:
	addiu	$sp, $sp, -8
	sw	$ra, 4($sp)
	jal	mix
	nop
	.globl twice_ret
twice_ret:
	lw	$ra, 4($sp)
	addiu	$v0, $v0, 1
	jr	$ra
	addiu	$sp, $sp, 8

# v0 = sum(a0, a1), called from interpreted code
	.globl caller
caller:
	addiu	$sp, $sp, -8
	sw	$ra, 4($sp)
	jal	sum
	nop
	lw	$ra, 4($sp)
	addiu	$sp, $sp, 8
	jr	$ra
	nop
	.globl overlay_end
overlay_end:
