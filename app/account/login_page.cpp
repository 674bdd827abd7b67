/*
 * Lays out the login form as one card in a scroll area and keeps it in step with HomePageState.
 * User input goes into the state: clicks and ticks write through _update() or start one of its
 * coroutines, and the text fields are bound to its controllers. The display comes back through
 * changed(), which runs refresh() to set labels, checks and enabled states again. Width is handled
 * apart from that, by applyWidth(), which switches between a plain narrow form and a raised card.
 * The form must be built before either of them runs, since both use the widgets and the layout
 * made there.
 */
#include "account/login_page.h"

#include "look/brand_mark.h"
#include "look/brand_slogan.h"
#include "state/home_page_state.h"
#include "ui/busy_press.h"
#include "ui/card_shadow.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// The card grows to at most 460 px; from a page width of 600 px it also gets the card look and the
// wider margins.
constexpr int kColumnWidth = 460;
constexpr int kWideFrom = 600;

QPushButton* typeButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setMinimumHeight(40);
    return button;
}

QPushButton* textButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("flat", true);
    button->setAutoDefault(false);
    return button;
}

} // namespace

LoginPage::LoginPage(HomePageState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_scroll(new QScrollArea(this)), m_card(new QFrame) {
    setObjectName(QStringLiteral("loginPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("loginScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);

    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("pageBackground"));
    auto* centre = new QHBoxLayout(canvas);
    centre->addStretch(1);
    m_card->setObjectName(QStringLiteral("loginCard"));
    m_card->setMaximumWidth(kColumnWidth);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Stretch 100 against 1 on each side gives the card nearly all the width until it reaches its
    // maximum, and the rest is then shared evenly: a 1000 px page leaves about 270 px on each
    // side. Adding the card here also gives it its parent.
    centre->addWidget(m_card, 100, Qt::AlignVCenter);
    centre->addStretch(1);
    m_scroll->setWidget(canvas);

    // The card's style-sheet margins (theme) leave 4 px above and below its background.
    m_shadow = new CardShadow(m_card, {.inset = QMargins(0, 4, 0, 4)});
    // Off until applyWidth() below finds the page wide enough.
    m_shadow->setOn(false);

    auto* layout = new QVBoxLayout(m_card);
    layout->setSpacing(12);
    buildForm(layout);

    // With the page as context object, the connection ends when the page is destroyed, even if the
    // state lives on.
    connect(&m_state, &HomePageState::changed, this, &LoginPage::refresh);
    // Sets the margins once at the start; later calls come from resizeEvent().
    applyWidth(width());
    refresh();
}

void LoginPage::buildForm(QVBoxLayout* layout) {
    auto* brandTile = new QFrame(m_card);
    brandTile->setObjectName(QStringLiteral("brandTile"));
    brandTile->setFixedSize(88, 88);
    auto* tileLayout = new QVBoxLayout(brandTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new BrandMark(brandTile));
    layout->addWidget(brandTile, 0, Qt::AlignHCenter);

    auto* slogan = new BrandSlogan(false, m_card);
    slogan->setObjectName(QStringLiteral("loginSlogan"));
    layout->addWidget(slogan, 0, Qt::AlignHCenter);

    auto* subtitle = new QLabel(QStringLiteral("登录后同步订单和消息"), m_card);
    subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    theme::setTextStyle(subtitle, theme::TextStyle::BodySmall);
    theme::setRole(subtitle, "muted");
    layout->addWidget(subtitle);

    auto* types = new QHBoxLayout;
    types->setSpacing(8);
    m_customerType =
        typeButton(QStringLiteral("客户登录"), QStringLiteral("customerTypeButton"), m_card);
    m_providerType =
        typeButton(QStringLiteral("机构登录"), QStringLiteral("providerTypeButton"), m_card);
    types->addWidget(m_customerType, 1);
    types->addWidget(m_providerType, 1);
    layout->addLayout(types);
    const auto chooseType = [this](const QString& type) {
        m_state._update([&] { m_state._accountType = type; });
        refresh(); // the pressed button shows the choice at once
    };
    connect(m_customerType, &QPushButton::clicked, this,
            [chooseType] { chooseType(QStringLiteral("customer")); });
    connect(m_providerType, &QPushButton::clicked, this,
            [chooseType] { chooseType(QStringLiteral("provider")); });

    m_username = new QLineEdit(m_card);
    m_username->setObjectName(QStringLiteral("usernameEdit"));
    m_username->setPlaceholderText(QStringLiteral("账号"));
    m_username->setAccessibleName(QStringLiteral("账号"));
    m_username->addAction(lineIcon(LineIcon::Person, theme::kMutedText),
                          QLineEdit::LeadingPosition);
    // _login reads the name from m_state._username and not from this field, so the two must stay
    // bound. The same holds for the password below.
    TextController::bind(m_username, m_state._username);
    layout->addWidget(m_username);

    m_password = new QLineEdit(m_card);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setPlaceholderText(QStringLiteral("密码"));
    m_password->setAccessibleName(QStringLiteral("密码"));
    m_password->addAction(lineIcon(LineIcon::Lock, theme::kMutedText), QLineEdit::LeadingPosition);
    m_visibility = new QAction(m_password);
    m_visibility->setObjectName(QStringLiteral("passwordVisibilityAction"));
    m_password->addAction(m_visibility, QLineEdit::TrailingPosition);
    // QLineEdit shows the trailing action through a tool button that it creates itself. The
    // action's associated objects lead to that button, while the line edit, which is also among
    // them, fails the cast and is skipped.
    for (QObject* associated : m_visibility->associatedObjects()) {
        if (auto* button = qobject_cast<QToolButton*>(associated)) {
            button->setObjectName(QStringLiteral("passwordVisibilityButton"));
            m_visibilityButton = button;
        }
    }
    connect(m_visibility, &QAction::triggered, this, [this] {
        m_state._update([&] { m_state._showPassword = !m_state._showPassword; });
        refresh();
    });
    TextController::bind(m_password, m_state._password);
    // Enter works even while the login button is disabled. That is why _attemptLogin itself checks
    // for a running login and for both ticks, and answers a missing tick with a notice.
    connect(m_password, &QLineEdit::returnPressed, this,
            m_state._starter(&HomePageState::_attemptLogin));
    layout->addWidget(m_password);

    // The lambdas capture the page, which works because the widget they go to sits inside the
    // page's card and is destroyed with it. The getters read the state on each call, so ticks
    // cleared by _loadLegalDocuments show up as unticked boxes at the next refresh.
    layout->addWidget(m_state._agreementChoices(
        [this] { return m_state._termsAccepted; }, [this] { return m_state._privacyConfirmed; },
        [this](bool value) { m_state._update([&] { m_state._termsAccepted = value; }); },
        [this](bool value) { m_state._update([&] { m_state._privacyConfirmed = value; }); }));

    m_notice = new QLabel(m_card);
    m_notice->setObjectName(QStringLiteral("loginNotice"));
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText); // often the server's own words
    QFont noticeFont = theme::font(theme::TextStyle::BodyMedium);
    noticeFont.setPointSize(13);
    m_notice->setFont(noticeFont);
    theme::setRole(m_notice, "error");
    layout->addWidget(m_notice);

    m_login = new QPushButton(QStringLiteral("登录"), m_card);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setAccessibleName(QStringLiteral("登录"));
    m_login->setProperty("filled", true);
    m_login->setFixedHeight(46);
    m_login->setAutoDefault(false);
    connect(m_login, &QPushButton::clicked, this, m_state._starter(&HomePageState::_attemptLogin));
    layout->addWidget(m_login);

    // Registration and password recovery open the account access dialog.
    auto* links = new QHBoxLayout;
    m_register = textButton(QStringLiteral("注册账号"), QStringLiteral("registerButton"), m_card);
    m_forgot =
        textButton(QStringLiteral("找回密码"), QStringLiteral("forgotPasswordButton"), m_card);
    // A double click opens one dialog: the link stays busy until its dialog is done.
    for (QPushButton* link : {m_register, m_forgot}) {
        // Captured by value, because the loop variables are gone by the time a link is clicked.
        const bool recovering = link == m_forgot;
        connect(link, &QPushButton::clicked, this, [this, link, recovering] {
            if (!pressBusy(link))
                m_state._start(whileBusy(link, m_state._showAccountAccess(recovering)));
        });
    }
    links->addWidget(m_register);
    links->addStretch();
    links->addWidget(m_forgot);
    layout->addLayout(links);

    m_guest = new QPushButton(QStringLiteral("仅浏览政策标题和服务"), m_card);
    m_guest->setObjectName(QStringLiteral("guestButton"));
    m_guest->setAccessibleName(m_guest->text());
    m_guest->setAutoDefault(false);
    theme::setRole(m_guest, "outline");
    connect(m_guest, &QPushButton::clicked, this, [this] {
        m_state._update([&] {
            m_state._guestBrowsing = true;
            m_state._navIndex = NavHome;
        });
        // Both loads are started on their own and neither waits for the other, unlike in
        // _loadSessionLists, which awaits them one by one.
        m_state._start(m_state._loadContent());
        m_state._start(m_state._loadServices());
    });
    layout->addWidget(m_guest);
}

void LoginPage::refresh() {
    // Read through a const reference: changing the state from here could raise changed() and lead
    // straight back into this method.
    const HomePageState& s = m_state;
    const bool busy = s._loggingIn;
    // Any value other than "provider" is shown as the customer type.
    const bool provider = s._accountType == QLatin1String("provider");
    for (QPushButton* button : {m_customerType, m_providerType}) {
        // True for exactly one of the two buttons. With provider false, the customer button gives
        // false == false and is chosen, while the provider button gives true == false and is not.
        const bool chosen = (button == m_providerType) == provider;
        // A click toggles a checkable button by itself, so pressing the type already chosen would
        // uncheck it; this puts the check back.
        button->setChecked(chosen);
        button->setProperty("filled", chosen);
        // Style-sheet rules that depend on a dynamic property are not applied again when it
        // changes; unpolish and polish force that.
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->setEnabled(!busy);
    }

    m_password->setEchoMode(s._showPassword ? QLineEdit::Normal : QLineEdit::Password);
    // Names what a press will do, not the present state: while the password is visible, the tip
    // offers to hide it.
    const QString tip = s._showPassword ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
    m_visibility->setIcon(
        lineIcon(s._showPassword ? LineIcon::EyeOff : LineIcon::Eye, theme::kMutedText));
    m_visibility->setToolTip(tip);
    m_visibility->setText(tip);
    if (m_visibilityButton)
        m_visibilityButton->setAccessibleName(tip);

    // A hidden label takes no room in the layout, so the form closes up when there is no notice.
    m_notice->setVisible(s._loginNotice.has_value());
    m_notice->setText(s._loginNotice.value_or(QString()));

    m_login->setText(busy ? QStringLiteral("正在登录…") : QStringLiteral("登录"));
    // Both ticks are needed. As a fresh load of the documents clears them, the button goes grey
    // again until the user confirms the new versions.
    m_login->setEnabled(!busy && s._termsAccepted && s._privacyConfirmed);

    // The link changes its wording with the account type, and the accessible name has to follow
    // it.
    m_register->setText(provider ? QStringLiteral("机构入驻") : QStringLiteral("注册账号"));
    m_register->setAccessibleName(m_register->text());
    // pressBusy() is asked here too; otherwise a state change while the link's dialog is open
    // would enable the link again.
    m_register->setEnabled(!busy && !pressBusy(m_register));
    m_forgot->setEnabled(!busy && !pressBusy(m_forgot));
    m_guest->setEnabled(!busy);
}

void LoginPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Applies the wide or narrow look, but only when the width crosses the limit: going from 700 to
// 800 px changes nothing, while going from 610 to 590 px restyles the card. This spares a repolish
// on every step of a window drag.
void LoginPage::applyWidth(int width) {
    const bool wide = width >= kWideFrom;
    // Until m_arranged is set, the call goes on whatever m_wide holds, so the first one sets the
    // margins in either case.
    if (m_arranged && wide == m_wide)
        return;
    m_arranged = true;
    m_wide = wide;
    m_shadow->setOn(wide);
    // Needs the repolish below to show, like "filled" in refresh().
    m_card->setProperty("card", wide);
    m_card->style()->unpolish(m_card);
    m_card->style()->polish(m_card);
    // The narrow form halves the padding to leave more of a small page to the fields.
    const int margin = wide ? 32 : 16;
    m_card->layout()->setContentsMargins(margin, margin, margin, margin);
}

} // namespace yvn
