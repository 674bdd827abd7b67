// The account entries of the institution's and the staff member's settings modules: each
// opens the same account operation as the customer's page, guarded against a closed page.
#include "provider/account_entries.h"

#include "base/request_errors.h"
#include "look/app_update.h"
#include "state/home_page_state.h"
#include "ui/line_icon.h"

namespace yvn {

namespace {

QCoro::Task<QJsonValue> fetchFromBackend(QPointer<HomePageState> state, QString path) {
    if (!state)
        throw PlainError(QStringLiteral("页面已关闭"));
    const RequestOptions options = RequestOptions::get();
    co_return co_await state->_request(path, options);
}

// The settings rows keep the icons the customer's page gives the same entries.
LineIcon settingIcon(const QString& title) {
    if (title == QStringLiteral("修改密码"))
        return LineIcon::Lock;
    if (title == QStringLiteral("登录设备"))
        return LineIcon::Devices;
    if (title == QStringLiteral("屏蔽名单"))
        return LineIcon::Block;
    return LineIcon::Gear;
}

std::function<QWidget*(QWidget*)> updateTileBuilder(QPointer<HomePageState> alive) {
    return [alive](QWidget* parent) -> QWidget* {
        return new AppUpdateTile(
            [alive](QString path) { return fetchFromBackend(alive, std::move(path)); },
            [alive] { return alive && alive->_apiRoot ? alive->_apiRoot->text() : QString(); },
            [alive](const QString& text) {
                if (alive)
                    alive->_showNotice(text);
            },
            parent);
    };
}

} // namespace

AccountEntries institutionAccountEntries(HomePageState& state) {
    QPointer<HomePageState> alive = state._alive();
    AccountEntries entries;
    entries.privacyRequests = state._starter(&HomePageState::_privacyRequests);
    entries.myReports = state._starter(&HomePageState::_myReports);
    entries.changePassword = state._starter(&HomePageState::_changePassword);
    entries.manageSessions = state._starter(&HomePageState::_manageSessions);
    entries.manageBlocks = state._starter(&HomePageState::_manageBlocks);
    entries.deactivate = state._starter(&HomePageState::_deactivateMyAccount);
    entries.updateTile = updateTileBuilder(alive);
    return entries;
}

AccountEntries staffAccountEntries(HomePageState& state) {
    QPointer<HomePageState> alive = state._alive();
    AccountEntries entries;
    entries.changePassword = state._starter(&HomePageState::_changePassword);
    entries.manageSessions = state._starter(&HomePageState::_manageSessions);
    // The chat menu lets a staff member block a user too; the list is the only way back.
    entries.manageBlocks = state._starter(&HomePageState::_manageBlocks);
    entries.updateTile = updateTileBuilder(alive);
    entries.settingRow = [alive](QWidget* parent, const QString& title,
                                 std::function<void()> action) -> QWidget* {
        if (!alive)
            return new QWidget(parent);
        QWidget* row = alive->_accountSetting(title, settingIcon(title), std::move(action));
        row->setParent(parent);
        return row;
    };
    return entries;
}

} // namespace yvn
