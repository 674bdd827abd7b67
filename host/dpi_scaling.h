#pragma once

namespace yvn::host {

// A window rectangle in the pixels of the monitor it lies on.
struct PhysicalRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PhysicalRect&) const = default;
};

// The monitor DPI at 100 % scaling; logical pixels are pixels at this DPI.
inline constexpr unsigned kBaseDpi = 96;

// Scales a rectangle given in logical pixels to a monitor with the given DPI. Each product
// is truncated toward zero, the way the window is placed on Windows.
PhysicalRect scaleToPhysical(int x, int y, int width, int height, unsigned dpi);

} // namespace yvn::host
