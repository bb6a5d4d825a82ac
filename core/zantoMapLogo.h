// The product's logo: a 151 x 104 picture drawn wherever an image area has nothing to
// show, with the version and build date over its top right corner.
#pragma once
#include <array>
#include <cstddef>

#include "framework/XPanelInterface.h"

inline constexpr int kLogoWidth = 151;
inline constexpr int kLogoHeight = 104;

// 3 bytes per pixel in the order blue, green, red; rows stored bottom row first, each
// row's pixels left to right, rows directly after each other (453 bytes a row).
extern const std::array<unsigned char, 3 * 151 * 104> zantoMapImageData;

// White over the area, the logo centred at x0 = (w - 151) / 2, y0 = (h - 104) / 2
// (truncating: a smaller area shows the logo's middle, cut equally on both sides and
// nothing drawn outside the area), then the version and date texts at the top right
// (from the left edge in an area narrower than a text and its margin; left out where a
// text does not fit at all).
// Stored row r lands on line y0 + 103 - r: a 104-line area is covered from 0 to 103.
void zantoMapDrawLogo(const hkit::XPDrawArea& area, int width, int height);
