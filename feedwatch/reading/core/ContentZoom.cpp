/*
 * Steps a zoom percentage through a sorted table and scales the page font.
 */
#include "ContentZoom.h"

#include <algorithm>
#include <array>

namespace {

// Must stay ascending: the binary searches and the clamping rely on it.
constexpr std::array<int, 15> kSteps{25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

} // namespace

namespace zoom {

int step(int percent, int direction)
{
    if (direction == 0)
        return Default;
    percent = clamp(percent);
    if (direction > 0) {
        const auto above = std::upper_bound(kSteps.begin(), kSteps.end(), percent);
        return above == kSteps.end() ? kSteps.back() : *above;
    }
    // lower_bound gives the first step not below percent, so its predecessor is lower: 105 yields
    // 100, and 100 yields 90.
    const auto below = std::lower_bound(kSteps.begin(), kSteps.end(), percent);
    return below == kSteps.begin() ? kSteps.front() : *(below - 1);
}

int pageFontPixels(double pointSize)
{
    constexpr int designedPixels = 16;
    constexpr double designedPoints = 10.0;
    // Negated so that NaN also gets the designed size.
    if (!(pointSize > designedPoints))
        return designedPixels;
    return static_cast<int>(designedPixels * pointSize / designedPoints + 0.5);
}

int clamp(int percent)
{
    if (percent <= 0)
        return Default;
    return std::clamp(percent, kSteps.front(), kSteps.back());
}

} // namespace zoom
