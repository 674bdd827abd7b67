#pragma once

#include "ui/line_icon.h"

#include <QList>
#include <QString>

namespace yvn {

// One navigation destination of the frame, as the rail and the bottom bar show it.
struct NavDestination {
    QString label;
    LineIcon icon = LineIcon::House;
    int badge = 0; // shown when 1 or more
    QString role;  // names the button for tests and automation ("navHome", ...)

    bool operator==(const NavDestination&) const = default;
};

using NavDestinations = QList<NavDestination>;

} // namespace yvn
