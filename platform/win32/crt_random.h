// The C library's process-wide pseudo-random generator, with the exact linear
// congruential rule the saver's numbers depend on. Named apart from glibc's
// rand, which is a different generator and never used for this.
#pragma once

#define CRT_RAND_MAX 0x7fff

void crt_srand(unsigned int seed);
int crt_rand();
