// What the bodies of the main pool's enemies (the bobbing target's fall, the hovering aimer,
// the variant object) share beside their addresses.
#pragma once

// One off a countdown byte at `at`, 8-bit (0 leaves 255): the value read in v0, the value
// stored in v1 (three instructions). Some countdowns act on the one, some on the other.
#define COUNT_DOWN_AT(at)                                                                                         \
    r[V0] = LOAD8U(at);                                                                                        \
    RUN(1);                                                                                                    \
    r[V1] = (r[V0] - 1) & 0xFF;                                                                                \
    STORE8(at, r[V1])
