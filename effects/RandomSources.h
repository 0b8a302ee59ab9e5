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

} // namespace corvane
