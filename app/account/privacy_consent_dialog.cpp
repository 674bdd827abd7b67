/*
 * Shows a notice in a scrolling area and turns the user's answer into a dialog result. The tick
 * box switches the accept button, which yields 1, while logging out yields 0 whether or not the
 * box is ticked. Both buttons go through done(), since reject() does nothing here. The dialog
 * neither stores nor sends the answer; its opener has to act on the result.
 */
#include "account/privacy_consent_dialog.h"

#include "ui/theme.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

PrivacyConsentDialog::PrivacyConsentDialog(const QString& notice, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("privacyConsentDialog"));
    setWindowTitle(QStringLiteral("隐私告知"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(QStringLiteral("隐私告知"), this);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    layout->addWidget(heading);

    // Has no parent yet; setWidget() below hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(notice, content);
    text->setObjectName(QStringLiteral("privacyNoticeText"));
    // Markup in the notice is shown as written, not rendered.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAccessibleName(QStringLiteral("隐私告知"));
    contentLayout->addWidget(text);
    m_confirm = new QCheckBox(QStringLiteral("我已阅读并接受此版本隐私告知"), content);
    m_confirm->setObjectName(QStringLiteral("privacyConsentCheck"));
    m_confirm->setAccessibleName(m_confirm->text());
    contentLayout->addWidget(m_confirm);
    contentLayout->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->setFixedWidth(560);
    scroll->setMinimumHeight(280);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* logout = buttons->addButton(QStringLiteral("退出登录"), QDialogButtonBox::RejectRole);
    logout->setObjectName(QStringLiteral("privacyLogoutButton"));
    logout->setAccessibleName(logout->text());
    m_accept = buttons->addButton(QStringLiteral("接受并继续"), QDialogButtonBox::AcceptRole);
    m_accept->setObjectName(QStringLiteral("privacyAcceptButton"));
    m_accept->setAccessibleName(m_accept->text());
    m_accept->setProperty("filled", true);
    // The box starts unticked and toggled() fires only on a change, so the button's first state
    // must be set by hand.
    m_accept->setEnabled(false);
    connect(m_confirm, &QCheckBox::toggled, m_accept, &QPushButton::setEnabled);
    connect(logout, &QPushButton::clicked, this, [this] { done(0); });
    connect(m_accept, &QPushButton::clicked, this, [this] {
        if (m_confirm->isChecked())
            done(1);
    });
    layout->addWidget(buttons);
}

// Escape and a window close arrive here; the base version would close with 0, the same answer as
// logging out.
void PrivacyConsentDialog::reject() {
    // Only the two buttons answer this dialog.
}

} // namespace yvn
