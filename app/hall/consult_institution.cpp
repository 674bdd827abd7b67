#include "shell/home_page_state.h"

namespace yvn {

// "咨询报价" on a service card lands here after its page has closed. Opening the
// conversation with the institution (`_startConversation(username)`) joins here once the
// conversations exist.
void HomePageState::_consultInstitution(const QString& username) {
    Q_UNUSED(username);
}

} // namespace yvn
