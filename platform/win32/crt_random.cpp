// state = state * 214013 + 2531011 (mod 2^32); a draw is bits 16..30 of it.
#include "platform/win32/crt_random.h"

#include <cstdint>

namespace {
uint32_t randomState = 1;
}

void crt_srand(unsigned int seed) { randomState = seed; }

int crt_rand()
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & CRT_RAND_MAX);
}
