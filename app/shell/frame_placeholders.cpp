// Temporary shared page pieces until the page frame lands; delete this file then.
#include "shell/home_page_state.h"

namespace yvn {

void HomePageState::_selectNav(int index, bool) {
    _update([&] { _navIndex = index; });
}

void HomePageState::_goToLogin() {
    _update([&] {
        _guestBrowsing = false;
        _navIndex = 0;
        _activeConversation.reset();
    });
}

} // namespace yvn
