// Temporary shared page pieces until the page frame lands; delete this file then.
#include "shell/home_page_state.h"

#include <QLabel>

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

ListFailureCard* HomePageState::_listFailure(const QString&, std::function<void()>, bool, bool) {
    return nullptr;
}

QWidget* HomePageState::_sectionHeader(const QString& title, QWidget*) {
    return new QLabel(title);
}

QCoro::Task<std::optional<QString>> HomePageState::_askControlNote(QString) {
    co_return std::nullopt;
}

} // namespace yvn
