#pragma once

#include "app_export.h"

namespace yvn {

struct CategoryGridLayout {
    int columns = 5;
    double rowHeight = 86;
    int labelLines = 1;
    bool operator==(const CategoryGridLayout&) const = default;
};

// Column count, row height and label lines of the category grid for a width and the
// user's text scale. Large text trades columns for room; otherwise fixed breakpoints.
YVN_APP_EXPORT CategoryGridLayout categoryGridLayout(double width, double textScale);

// The user's text scale: the system text-size setting relative to 100 % (Windows), times
// the application font when it is larger than its 13-point default.
YVN_APP_EXPORT double systemTextScale();

inline constexpr int kCategoryGridRowGap = 8;
inline constexpr int kCategoryGridColumnGap = 2;

} // namespace yvn
