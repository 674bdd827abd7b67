// The customer's page "我的" and the settings row shared by all account pages.
#include "base/request_errors.h"
#include "look/app_update.h"
#include "look/background_settings.h"
#include "profile/account_card.h"
#include "profile/account_setting_row.h"
#include "profile/customer_workbench.h"
#include "state/home_page_state.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

namespace {

// Gives the update tile its GET access to the server. The pointer is guarded because the tile may
// ask after the page has gone; the awaiting caller then gets the exception in place of an answer.
QCoro::Task<QJsonValue> fetchFromBackend(QPointer<HomePageState> state, QString path) {
    if (!state)
        throw PlainError(QStringLiteral("页面已关闭"));
    const RequestOptions options = RequestOptions::get();
    co_return co_await state->_request(path, options);
}

// The frame comes with an empty column layout, and callers add their rows through layout(). The
// rows touch each other and keep 4 pixels to the frame.
QFrame* card(QWidget* parent, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    return frame;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("settingsDivider"));
    line->setFixedHeight(1);
    return line;
}

// A module's content: a scrolling column with the page's margins.
QScrollArea* scrollingColumn(const QString& objectName, QVBoxLayout*& column) {
    // Created without a parent, so whoever receives the module takes ownership. column is an
    // output: it points to the layout inside the scrolled body, where the content belongs.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    // Lets the body follow the viewport's width; otherwise it would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);
    scroll->setWidget(body);
    return scroll;
}

// The demonstration card of demo accounts: it opens the chat with the demo institution.
class DemoInstitutionCard : public QFrame {
public:
    // The row is built for every user, demo or not; refresh sets the visibility now and again at
    // each changed signal, so the card can appear once the user has been loaded.
    DemoInstitutionCard(HomePageState& state, QWidget* parent) : QFrame(parent), m_state(state) {
        setObjectName(QStringLiteral("demoInstitutionCard"));
        setProperty("card", true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        auto* row = state._accountSetting(
            QStringLiteral("联系演示服务机构"), LineIcon::SupportAgent,
            state._starter(&HomePageState::_startConversation, QStringLiteral("vendor_demo")));
        row->setObjectName(QStringLiteral("demoInstitutionRow"));
        layout->addWidget(row);
        connect(&state, &HomePageState::changed, this, &DemoInstitutionCard::refresh);
        refresh();
    }

private:
    void refresh() {
        // Without a user, or with is_demo missing or anything but the boolean true, the card is
        // hidden; the number 1 does not count.
        setVisible(m_state._user &&
                   m_state._user->value(QStringLiteral("is_demo")) == QJsonValue(true));
    }
    HomePageState& m_state;
};

} // namespace

// Makes a row whose click runs the action. It has no parent yet, so the caller must put it into a
// layout or give it one, and may replace the general object name with its own.
QWidget* HomePageState::_accountSetting(const QString& title, LineIcon icon,
                                        std::function<void()> action) {
    auto* row = new AccountSettingRow(title, icon);
    row->setObjectName(QStringLiteral("accountSetting"));
    // Calling an empty std::function throws, so a row without an action ignores the click. The
    // action is stored in the connection and goes away with the row.
    QObject::connect(row, &QAbstractButton::clicked, row, [action = std::move(action)] {
        if (action)
            action();
    });
    return row;
}

// Describes how the two modules are built: each lambda makes a new widget tree per call and may
// run long after this method has returned. They therefore hold the page through the guarded
// pointer and not through this.
QWidget* HomePageState::_profilePage() {
    QPointer<HomePageState> alive = _alive();
    const auto transactions = [alive]() -> QWidget* {
        auto* module = new QWidget;
        module->setObjectName(QStringLiteral("transactionsModule"));
        // With the page gone the switcher still gets a widget, if an empty one, and no null
        // pointer.
        if (!alive)
            return module;
        auto* column = new QVBoxLayout(module);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        // The customer's quotes and orders scroll in their own view, which refreshes the
        // orders when pulled; the demo card stays in reach below it.
        column->addWidget(alive->_transactionsView(TransactionsSide::Customer), 1);
        auto* demo = new DemoInstitutionCard(*alive, module);
        // The module's column has no margins, so the card gets a row of its own that adds 20 at
        // the sides and 16 below.
        auto* demoRow = new QHBoxLayout;
        demoRow->setContentsMargins(20, 0, 20, 16);
        demoRow->addWidget(demo);
        column->addLayout(demoRow);
        return module;
    };
    const auto settings = [alive]() -> QWidget* {
        QVBoxLayout* column = nullptr;
        QScrollArea* scroll = scrollingColumn(QStringLiteral("settingsModule"), column);
        if (!alive)
            return scroll;
        HomePageState& s = *alive;
        QWidget* body = column->parentWidget();
        // Makes a settings row that starts one of the page's operations. The parent set here is
        // provisional: adding the row to a card's layout moves it into that card.
        const auto row = [&s, body](const QString& title, LineIcon icon, const QString& objectName,
                                    QCoro::Task<> (HomePageState::*op)()) {
            QWidget* widget = s._accountSetting(title, icon, s._starter(op));
            widget->setObjectName(objectName);
            widget->setParent(body);
            return widget;
        };

        QFrame* privacy = card(body, QStringLiteral("privacyRequestsCard"));
        privacy->layout()->addWidget(row(QStringLiteral("个人信息与账号申请"), LineIcon::Shield,
                                         QStringLiteral("privacyRequestsRow"),
                                         &HomePageState::_privacyRequests));
        column->addWidget(privacy);
        QFrame* reports = card(body, QStringLiteral("reportsCard"));
        reports->layout()->addWidget(row(QStringLiteral("投诉与申诉"), LineIcon::Report,
                                         QStringLiteral("reportsRow"), &HomePageState::_myReports));
        column->addWidget(reports);
        column->addWidget(new AccountCard(s, false, body));

        column->addSpacing(12);
        column->addWidget(s._sectionHeader(QStringLiteral("账号与安全")));
        QFrame* security = card(body, QStringLiteral("securityCard"));
        security->layout()->addWidget(row(QStringLiteral("修改密码"), LineIcon::Lock,
                                          QStringLiteral("changePasswordRow"),
                                          &HomePageState::_changePassword));
        security->layout()->addWidget(divider(security));
        security->layout()->addWidget(row(QStringLiteral("登录设备"), LineIcon::Devices,
                                          QStringLiteral("sessionsRow"),
                                          &HomePageState::_manageSessions));
        security->layout()->addWidget(divider(security));
        security->layout()->addWidget(row(QStringLiteral("屏蔽名单"), LineIcon::Block,
                                          QStringLiteral("blocksRow"),
                                          &HomePageState::_manageBlocks));
        column->addWidget(security);

        column->addSpacing(12);
        column->addWidget(s._sectionHeader(QStringLiteral("隐私与数据")));
        QFrame* data = card(body, QStringLiteral("dataCard"));
        data->layout()->addWidget(row(QStringLiteral("停用账号"), LineIcon::PersonOff,
                                      QStringLiteral("deactivateRow"),
                                      &HomePageState::_deactivateMyAccount));
        column->addWidget(data);

        column->addSpacing(12);
        column->addWidget(s._sectionHeader(QStringLiteral("版本与更新")));
        column->addWidget(new BackgroundSettings(body));
        QFrame* update = card(body, QStringLiteral("updateCard"));
        // The tile reaches the page through three callbacks, each with the guarded pointer. After
        // the page has gone a fetch fails with an exception, the _apiRoot text is empty and a
        // notice is dropped.
        update->layout()->addWidget(new AppUpdateTile(
            [alive](QString path) { return fetchFromBackend(alive, std::move(path)); },
            [alive] { return alive && alive->_apiRoot ? alive->_apiRoot->text() : QString(); },
            [alive](const QString& text) {
                if (alive)
                    alive->_showNotice(text);
            },
            update));
        column->addWidget(update);

        column->addSpacing(16);
        const QString logoutText = QStringLiteral("退出登录");
        auto* logout =
            new QPushButton(lineIcon(LineIcon::Logout, theme::kPrimary), logoutText, body);
        logout->setObjectName(QStringLiteral("settingsLogoutButton"));
        logout->setAccessibleName(logoutText);
        logout->setIconSize(QSize(18, 18));
        logout->setProperty("outlined", true);
        logout->setCursor(Qt::PointingHandCursor);
        QObject::connect(logout, &QPushButton::clicked, logout,
                         s._starter(&HomePageState::_logout));
        column->addWidget(logout);
        // Takes up the spare height, so the cards stay together at the top of a tall window.
        column->addStretch(1);
        return scroll;
    };
    // Returned without a parent, so the caller takes ownership.
    return new CustomerWorkbench(transactions, settings);
}

} // namespace yvn
