#pragma once

// Random numbers for the effects. Every source may be used from any thread.
namespace corvane
{
// The next float in 0 .. 1 of this thread's generator, seeded once per thread.
float randomFloat();

// The shared generator, for callers that want a repeatable sequence.
void seedSharedRandom (int seed);
// Seeds the shared generator from the clock first, unless it has been seeded.
float sharedRandomFloat();
// Reseeds the shared generator from the position and returns its next float: equal
// positions give equal values. Leaves the seeded mark as it is.
float positionRandom (int x, int y);
// The seed positionRandom gives the shared generator, for callers that draw the same
// numbers from a generator of their own.
unsigned int positionRandomSeed (int x, int y) noexcept;

// Seeds the shared generator and draws count floats from it under one hold of its
// lock, so that no other thread's draw falls between: a seed always gives the same
// sequence. The generator stays seeded.
void drawSeededSharedRandom (int seed, float* out, int count);

} // namespace corvane
