/*
 * Lays out a fixed-height bar and reports clicks through callbacks, without knowing the state
 * behind them. The owner passes the callbacks once at construction and afterwards pushes in the
 * region and the login status, which change only the city and login buttons. The background is
 * painted here, beneath the child widgets.
 */
#include "shell/title_bar.h"

#include "look/brand_slogan.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

namespace yvn {

namespace {

// The role becomes the object name, which tells the three buttons apart, while the shared
// titleButton role lets the theme treat them alike.
QToolButton* titleButton(QWidget* parent, const QString& role) {
    auto* button = new QToolButton(parent);
    button->setObjectName(role);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setFont(theme::font(theme::TextStyle::BodyLarge));
    theme::setRole(button, "titleButton");
    return button;
}

} // namespace

TitleBar::TitleBar(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_slogan(new BrandSlogan(true, this)),
      m_city(titleButton(this, QStringLiteral("cityButton"))),
      m_login(titleButton(this, QStringLiteral("titleLoginButton"))),
      m_settings(titleButton(this, QStringLiteral("serverSettingsButton"))) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_city->setIcon(lineIcon(LineIcon::LocationPin, theme::kOnTitleBar));
    m_city->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_city->setToolTip(QStringLiteral("选择城市"));
    connect(m_city, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a callback the owner left out makes the click
        // do nothing.
        if (m_actions.city)
            m_actions.city();
    });

    m_login->setText(QStringLiteral("登录"));
    m_login->setAccessibleName(QStringLiteral("登录"));
    m_login->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_login, &QToolButton::clicked, this, [this] {
        if (m_actions.login)
            m_actions.login();
    });

    m_settings->setIcon(lineIcon(LineIcon::Gear, theme::kOnTitleBar));
    m_settings->setToolTip(QStringLiteral("服务端设置"));
    m_settings->setAccessibleName(QStringLiteral("服务端设置"));
    m_settings->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_settings, &QToolButton::clicked, this, [this] {
        if (m_actions.settings)
            m_actions.settings();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 8, 0);
    row->setSpacing(2);
    // The slogan takes what the actions leave and shrinks rather than push them out.
    row->addWidget(m_slogan, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The stretch can shrink to nothing in a narrow window; this fixed gap still keeps the slogan
    // off the city button.
    row->addSpacing(8);
    row->addWidget(m_city);
    row->addWidget(m_login);
    row->addWidget(m_settings);
    // Maximum makes the size hint the upper limit: the slogan may become narrower but never takes
    // spare width. The minimum height keeps the row from squeezing it vertically as well.
    m_slogan->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_slogan->setMinimumHeight(m_slogan->naturalSize().height());
}

// The frame calls this on every refresh, so an unchanged region ends early. The accessible name
// carries the value too: 上海 is read as 选择城市：上海.
void TitleBar::setRegion(const QString& region) {
    if (m_city->text() == region)
        return;
    m_city->setText(region);
    m_city->setAccessibleName(QStringLiteral("选择城市：%1").arg(region));
}

void TitleBar::setLoggedIn(bool loggedIn) {
    // A hidden button gives up its place in the row, so the city button moves next to the gear.
    m_login->setVisible(!loggedIn);
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::kTitleBar);
    // The gradient spans the current width, so it is built anew at each paint. The solid colour
    // below shows through wherever a gradient stop is not opaque.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), 0));
    gradient.setColorAt(0, theme::kTitleGradientStart);
    gradient.setColorAt(1, theme::kTitleGradientEnd);
    painter.fillRect(rect(), gradient);
}

} // namespace yvn
