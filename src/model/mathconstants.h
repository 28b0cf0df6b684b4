#pragma once

// π, for every angle and circle of the program: C++17 has no std::numbers, and M_PI is not
// standard.
inline constexpr double kPi = 3.14159265358979323846;
