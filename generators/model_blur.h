#pragma once
// Softened edges of a depth picture: each depth the weighted mean of those around it within a
// radius, by a box mean run twice along each axis (a tent's weights), in whole numbers.
#include <cstdint>
#include <vector>

void BlurDepths(std::vector<std::uint16_t>& depths, int width, int height, int radius);
