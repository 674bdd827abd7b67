#include "state/home_page_state.h"

namespace yvn {

// "咨询报价" on a service card lands here after its page has closed.
void HomePageState::_consultInstitution(const QString& username) {
    _startQuietly(_startConversation(username));
}

} // namespace yvn
