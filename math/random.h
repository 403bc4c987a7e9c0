// The program-wide linear congruential generator. Every user shares the one state,
// so the order of all draws is part of what the program produces.
#pragma once

#include <cstdint>

// 1 when the program starts.
extern uint32_t g_random_state;

void random_seed(uint32_t seed);
// One step: bits 16 to 30 of the new state, 0 to 32767.
int32_t random_int();
// One step: a + (n * k) * (b - a), k the float nearest 1/32767; a > b is allowed.
float random_range(float a, float b);
