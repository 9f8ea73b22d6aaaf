// Counts every heap allocation the process makes: malloc, calloc, realloc, the aligned
// allocations and operator new, whoever calls them (the library, the provider, the C and C++
// runtimes). Linking allocation_counter.cpp into a program puts the counting versions in place.
#ifndef TARVIK_BENCH_ALLOCATION_COUNTER_H
#define TARVIK_BENCH_ALLOCATION_COUNTER_H

#include <cstdint>

namespace tarvik::bench {

uint64_t allocation_count();

// False when the counting versions are not the ones the process calls, so that a count of
// zero would mean nothing.
bool allocation_counter_works();

}  // namespace tarvik::bench

#endif
