#pragma once

// The page's zoom, in percent, as browsers step it: Ctrl+plus and Ctrl+minus go one step up or
// down and stop at the ends; Ctrl+0 goes back to 100.
namespace zoom {

inline constexpr int Default = 100;

// The next step from percent in direction (+1 up, -1 down, 0 back to the default). A value
// between steps (a hand-edited setting) moves to the nearest step that way.
int step(int percent, int direction);
// A stored value brought into the steps' range; anything unreadable is the default.
int clamp(int percent);

// The pages' text size in pixels for the desktop's font of pointSize points: 16 up to a 10-point
// font, the pages' designed size, and in proportion above it, so a larger desktop font makes
// larger pages.
int pageFontPixels(double pointSize);

} // namespace zoom
