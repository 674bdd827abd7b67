// Choosing destinations and the pages they show.
#include "shell/frame_page.h"
#include "state/home_page_state.h"
#include "ui/nav_destination.h"

namespace yvn {

namespace {

// Presence alone decides: a missing user, a missing key and a JSON null mean no owner, while 0 or
// an empty string would still count as one.
bool hasInstitutionOwner(const std::optional<QJsonObject>& user) {
    if (!user)
        return false;
    const QJsonValue owner = user->value(QStringLiteral("institution_owner_id"));
    return !owner.isUndefined() && !owner.isNull();
}

bool isProviderRole(const std::optional<QJsonObject>& user) {
    return user && user->value(QStringLiteral("role")).toString() == QStringLiteral("provider");
}

} // namespace

// toInt also falls back to 0 for text or a fraction, so counts of 3, null and 2 add up to 5.
int HomePageState::_unreadCount() const {
    int total = 0;
    for (const QJsonObject& conversation : _conversations) {
        // Absent or null counts as none; counts arrive as JSON numbers.
        total += conversation.value(QStringLiteral("unread_count")).toInt(0);
    }
    return total;
}

// The position in the list is the navigation index, so the order must match the Nav constants. A
// guest's fourth entry is the login one; _selectNav turns its index 3 into a call of _goToLogin.
QList<NavDestination> HomePageState::_destinations(int unreadCount) const {
    QList<NavDestination> list{
        {QStringLiteral("首页"), LineIcon::House, 0, QStringLiteral("navHome")},
        {QStringLiteral("政策"), LineIcon::Article, 0, QStringLiteral("navPolicies")},
        {QStringLiteral("服务大厅"), LineIcon::Storefront, 0, QStringLiteral("navServices")},
    };
    if (_token) {
        list.append({QStringLiteral("消息"), LineIcon::ChatBubble, qMax(0, unreadCount),
                     QStringLiteral("navMessages")});
        list.append({isProviderRole(_user) ? QStringLiteral("机构") : QStringLiteral("我的"),
                     LineIcon::Person, 0, QStringLiteral("navAccount")});
    } else {
        list.append({QStringLiteral("登录"), LineIcon::Login, 0, QStringLiteral("navLogin")});
    }
    return list;
}

// The order of the checks matters: guests are sorted out first and so never reach the chat page,
// and for a logged-in user an open conversation wins over the selected destination.
FramePage HomePageState::_page() const {
    const bool loggedIn = _token.has_value();
    if (!loggedIn && (_navIndex == NavMessages || _navIndex == NavAccount))
        return FramePage::GuestPrompt;
    if (loggedIn && _activeConversation)
        return FramePage::Chat;
    switch (_navIndex) {
    case NavPolicies:
        return FramePage::Policies;
    case NavServices:
        return FramePage::Services;
    case NavMessages:
        return FramePage::Conversations;
    case NavAccount:
        // Tested before the role, so a user with both the provider role and an owner id gets the
        // staff page.
        if (hasInstitutionOwner(_user))
            return FramePage::Staff;
        if (isProviderRole(_user))
            return FramePage::Provider;
        return FramePage::Profile;
    default:
        return FramePage::Home;
    }
}

// The index and the closed conversation are set in one update before the loads start. Choosing the
// current destination again also closes the conversation and reloads.
void HomePageState::_selectNav(int index, bool transactions) {
    if (!_token && index > NavServices) {
        _goToLogin();
        return;
    }
    _update([&] {
        _navIndex = index;
        _activeConversation.reset();
        // Rewritten on each visit to the account page, so an earlier request for the transactions
        // tab does not linger.
        if (index == NavAccount) {
            // Only an institution owner has a transactions tab to open on.
            _providerInitialTab =
                transactions && isProviderRole(_user) && !hasInstitutionOwner(_user) ? 1 : 0;
        }
    });
    switch (index) {
    case NavHome:
    case NavPolicies:
        _start(_loadContent());
        break;
    case NavServices:
        _start(_loadServices());
        break;
    case NavMessages:
        _start(_loadConversations());
        break;
    case NavAccount:
        _startQuietly(_loadQuotes());
        _startQuietly(_loadOrders());
        if (isProviderRole(_user) && !hasInstitutionOwner(_user))
            _start(_loadProviderServices());
        break;
    default:
        break;
    }
}

// Leaves the token alone and only clears the browsing position, so no conversation or destination
// carries over.
void HomePageState::_goToLogin() {
    _update([&] {
        _guestBrowsing = false;
        _navIndex = NavHome;
        _activeConversation.reset();
    });
}

} // namespace yvn
