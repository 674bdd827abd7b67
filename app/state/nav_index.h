#pragma once

namespace yvn {

// The destinations of the rail and the bottom bar by their place in them, as `_navIndex`
// holds it and `_selectNav` takes it. A guest's fourth place is the login button, which
// `_selectNav` turns into the login page like every place that needs a session.
enum NavIndex : int {
    NavHome = 0,
    NavPolicies = 1,
    NavServices = 2,
    NavMessages = 3,
    // "我的", or the institution's or the staff member's workbench.
    NavAccount = 4,
};

} // namespace yvn
