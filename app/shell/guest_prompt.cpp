/*
 * Stacks an icon, a sentence and a login button in the middle of the page, and calls the supplied
 * function when the button is pressed. It keeps no state and does not navigate itself.
 */
#include "shell/guest_prompt.h"

#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

GuestPrompt::GuestPrompt(std::function<void()> onLogin, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("guestPrompt"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("guestPromptIcon"));
    icon->setPixmap(lineIcon(LineIcon::Person, theme::kRailUnselected).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);

    auto* text = new QLabel(QStringLiteral("登录后即可咨询机构、查看订单和消息"), this);
    text->setObjectName(QStringLiteral("guestPromptText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    theme::setTextStyle(text, theme::TextStyle::BodyLarge);

    auto* button = new QPushButton(QStringLiteral("去登录"), this);
    button->setObjectName(QStringLiteral("guestLoginButton"));
    button->setAccessibleName(QStringLiteral("去登录"));
    button->setProperty("filled", true);
    button->setCursor(Qt::PointingHandCursor);
    // The lambda owns the callback, so it lives as long as the connection. An empty one makes the
    // press do nothing, where calling it would throw.
    connect(button, &QPushButton::clicked, this, [onLogin = std::move(onLogin)] {
        if (onLogin)
            onLogin();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // vertically centred.
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace yvn
