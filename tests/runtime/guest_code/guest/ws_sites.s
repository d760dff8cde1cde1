# Guest code with one instruction at each kind of widescreen site, for the interpreter's
# substitutions with the real widescreen engine. Inputs are in a0-a3 and s0-s6, results
# in t0-t9, v0, v1 and s7; each site has a global label so the test can configure it.
	.set noreorder
	.set noat
	.text

	.globl cull_sites
cull_sites:
	.globl negsub_site
negsub_site:
	subu	$t0, $zero, $a0		# -(a0), widened -(M + a0)
	.globl slti_site
slti_site:
	slti	$t1, $a1, -8		# a1 < -8, widened a1 < -8 + M
	.globl slti_site_2
slti_site_2:
	slti	$t2, $a2, -8
	.globl slti_lower_site
slti_lower_site:
	slti	$t3, $a3, 16		# a3 < 16, widened a3 < 16 - M
	.globl bias_site
bias_site:
	addiu	$t4, $s1, 10		# s1 + 10, widened + the activation margin
	.globl range_site
range_site:
	sltiu	$t5, $s2, 320		# s2 < 320, widened s2 < 320 + 2 * activation margin
	.globl vxrange_site
vxrange_site:
	sltiu	$t6, $s3, 320		# ((s3 + M) & 0xFFFF) < 320 + 2M
	.globl depth_site
depth_site:
	slti	$t7, $s4, 1000		# s4 < 1000 scaled by the aspect
	.globl x_bound_site
x_bound_site:
	lui	$t8, 0x140		# 320 << 16, widened by (320 + 2M) / 320
	.globl plane_nx_site
plane_nx_site:
	lw	$t9, 0($s0)		# a plane normal's x, scaled back by the aspect
	.globl xclip_site
xclip_site:
	lw	$v0, 4($s0)		# an x-clip bound, lifted to 0x7FFFFFFF
	.globl keep_site
keep_site:
	slt	$v1, $s5, $s6		# configured result
	.globl keep_site_2
keep_site_2:
	sltu	$s7, $s5, $s6		# configured with another word: the game's result stands
	jr	$ra
	nop

	.globl cone_sites
cone_sites:
	.globl angle_site
angle_site:
	addiu	$t0, $zero, 256		# a view angle of 22.5 degrees (Q12)
	.globl cone_site
cone_site:
	slti	$t1, $s0, 724		# the object's cosine below the threshold: cull
	jr	$ra
	nop

	.globl backdrop_sites
backdrop_sites:
	.globl backdrop_x_site
backdrop_x_site:
	sh	$a0, 0($s0)		# a backdrop edge's x, stretched or squashed about the centre
	sh	$a1, 2($s0)		# the same store at no site: the game's value
	jr	$ra
	nop

# Sites the interpreter recognises when automatic detection is on: a BLTZ whose delay slot
# compares x with the screen width, and compares with the width and height immediates
# (their presence around a compare marks the code as a screen cull).
	.globl auto_sites
auto_sites:
	addu	$t1, $zero, $zero
	.globl auto_bltz_site
auto_bltz_site:
	bltz	$a0, 1f			# x < 0, widened x < -M
	slti	$t0, $a1, 320		# x < 320, widened x < 320 + M
	addiu	$t1, $zero, 1		# the branch was not taken
1:	sltiu	$t2, $a2, 224		# a height compare
	sltiu	$t3, $a3, 320		# (x + M) < 320 + 2M, unsigned
	jr	$ra
	nop

# The game's conversion of a coordinate into a backdrop column (a multiply by 0x66666667
# and a shift by 5), recognised while automatic backdrop widening is on; far enough into
# the page that every word its recognition reads is captured with it.
	.balign	256
	.globl backdrop_column
backdrop_column:
	lui	$t1, 0x6666
	ori	$t1, $t1, 0x6667
	lh	$t2, 0x176($s0)
	mult	$t2, $t1
	mfhi	$t3
	sra	$t4, $t3, 5		# the column: the coordinate / 80
	addu	$t6, $t4, $zero		# the move site: the column's edge on the wide side
	nop
	addiu	$t7, $t6, -12		# the add site: the other edge
	jr	$ra
	nop
