#pragma once

// One of the three local axes; the value indexes a vector's components.
enum class Axis { X = 0, Y = 1, Z = 2 };
