// The exact numbers of the network and its rules, and how their loops over
// all neurons are built.
#pragma once

// The loops over all neurons that training, recall and judging run most,
// built for AVX2 as well where the compiler and processor can: the program
// picks the fitting build when it starts. Both builds compute the same
// integers. PAT2D_BITS is the same for loops of bit counts (POPCNT).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang_analyzer__)
#define PAT2D_WIDE __attribute__((target_clones("avx2", "default")))
#define PAT2D_BITS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define PAT2D_WIDE
#define PAT2D_BITS
#endif

// An energy as the rule gives it, exact: the energy itself for hebb and the
// dense rules, in millionths for storkey, projection and exp (energyScale).
// 64 bits do not hold the dense rules' energies for degrees 7 and 8.
using Energy = __int128;
