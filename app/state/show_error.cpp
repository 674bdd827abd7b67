/*
 * Turns failures into notices: _showError drops empty and superseded errors and passes the rest
 * through _showNotice to the noticeRequested signal.
 */
#include "base/request_errors.h"
#include "state/home_page_state.h"

namespace yvn {

void HomePageState::_showError(const std::exception_ptr& error) {
    if (!error || isSuperseded(error))
        return;
    _showNotice(errorText(error));
}

void HomePageState::_showNotice(const QString& text, std::chrono::milliseconds duration) {
    emit noticeRequested(text, static_cast<int>(duration.count()));
}

} // namespace yvn
