#pragma once

namespace corvane
{
// The value at time t of easing curve number easing (0..17), starting at b and
// changing by c over duration d; any other curve number gives 0.
//  0 sine in         1 sine out        2 sine in-out
//  3 quadratic in    4 quadratic out   5 quadratic in-out
//  6 circular in     7 circular out    8 circular in-out
//  9 back in        10 back out       11 back in-out
// 12 elastic in     13 elastic out    14 elastic in-out
// 15 bounce in      16 bounce out     17 bounce in-out
float easeValue (int easing, float t, float b, float c, float d);

constexpr int numEasingCurves = 18;

} // namespace corvane
