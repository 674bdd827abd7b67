#pragma once

#include <QString>
#include <optional>

namespace yvn {

// The workbench's own bookkeeping, one per session (HomePageState::_session).
struct ProviderSession {
    // Why the last load of the owner's services and profile failed; none once one succeeds.
    std::optional<QString> servicesError;
};

} // namespace yvn
