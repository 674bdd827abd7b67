// Temporary start-up steps until the session subsystem lands; delete this file then.
#include "account/session_store.h"
#include "shell/home_page_state.h"

namespace yvn {

QString HomePageState::_sessionScope() const {
    std::optional<QString> launch;
    if (qEnvironmentVariableIsSet("YVN_LAUNCH_API_BASE_URL"))
        launch = qEnvironmentVariable("YVN_LAUNCH_API_BASE_URL");
    return sessionScope(_apiRoot->text().trimmed(), launch);
}

QCoro::Task<> HomePageState::_loadLegalDocuments() {
    co_return;
}
QCoro::Task<> HomePageState::_restoreSession() {
    co_return;
}
QCoro::Task<> HomePageState::_clearTemporaryMedia() {
    co_return;
}

} // namespace yvn
