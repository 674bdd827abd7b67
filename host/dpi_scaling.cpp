#include "dpi_scaling.h"

namespace yvn::host {

namespace {

int scaled(int logical, double scale) {
    // The conversion truncates toward zero, also for origins left of or above the primary
    // monitor.
    return static_cast<int>(logical * scale);
}

} // namespace

PhysicalRect scaleToPhysical(int x, int y, int width, int height, unsigned dpi) {
    const double scale = static_cast<double>(dpi) / kBaseDpi;
    return {scaled(x, scale), scaled(y, scale), scaled(width, scale), scaled(height, scale)};
}

} // namespace yvn::host
