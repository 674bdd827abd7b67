/*
 * Shows one quote revision for reading and asks for explicit consent before it can be confirmed.
 * The dialog sends nothing itself: a click on confirm only emits a signal, and the receiver
 * reports back through setSaving and setError and closes the dialog on success. Button states are
 * derived in one place from the check box and the saving flag, so a change of either has to end in
 * refreshButtons.
 */
#include "trade/quote_confirm_dialog.h"

#include "trade/trade_look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

using namespace trade;

QuoteConfirmDialog::QuoteConfirmDialog(const QJsonObject& quote, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("quoteConfirmDialog"));
    setWindowTitle(QStringLiteral("确认服务内容和金额"));
    setModal(true);
    resize(520, 420);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    // Reads a field as text whether the server sent a string or a number, so an amount of 300 and
    // a revision of 2 appear as "¥300 · 第2版". A missing field leaves only its label.
    const auto text = [&quote](const char* key) {
        const QJsonValue value = quote.value(QLatin1String(key));
        return value.isString() ? value.toString() : value.toVariant().toString();
    };
    column->addWidget(textLabel(QStringLiteral("服务：") + text("service_title"), body));
    column->addWidget(textLabel(QStringLiteral("内容：") + text("service_content"), body));
    column->addWidget(textLabel(QStringLiteral("范围：") + text("service_scope"), body));
    auto* amount = textLabel(QStringLiteral("最终报价 ¥") + text("amount") +
                                 QStringLiteral(" · 第") + text("revision") + QStringLiteral("版"),
                             body, QStringLiteral("quoteConfirmAmount"));
    setSemiBold(amount);
    column->addWidget(amount);
    column->addWidget(
        textLabel(QStringLiteral("确认金额不代表已付款。内容或金额修改后，需要双方重新确认。"),
                  body, {}, theme::TextStyle::BodySmall, Tone::Muted));
    m_agree = new QCheckBox(QStringLiteral("我已核对并同意本版服务内容、范围和金额"), body);
    m_agree->setObjectName(QStringLiteral("quoteAgreeCheck"));
    m_agree->setAccessibleName(m_agree->text());
    column->addWidget(m_agree);
    m_error = textLabel({}, body, QStringLiteral("quoteConfirmError"), theme::TextStyle::BodyMedium,
                        Tone::Error);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);
    // Set only after the layout is in place, as QScrollArea requires for the widget to show
    // properly. The buttons below are outside the scroll area and stay in view however long the
    // quote is.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("quoteConfirmCancelButton"), this,
                      ButtonKind::Text);
    m_confirm = button(QStringLiteral("确认"), QStringLiteral("quoteConfirmSubmitButton"), this,
                       ButtonKind::Filled);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    outer->addLayout(buttons);
    connect(m_agree, &QCheckBox::toggled, this, &QuoteConfirmDialog::refreshButtons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checks both conditions again at the click, so the signal never goes out without consent or
    // during a running confirmation, whatever state the button is in.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_agree->isChecked() && !m_saving)
            emit confirmRequested();
    });
    // Sets the starting state, with confirm disabled because the box is not ticked. It has to come
    // after the check box and both buttons exist, since it touches all three.
    refreshButtons();
}

void QuoteConfirmDialog::setSaving(bool saving) {
    m_saving = saving;
    refreshButtons();
}

// An empty optional clears the text and hides the label, which is how an old message goes away
// when a new attempt starts.
void QuoteConfirmDialog::setError(const std::optional<QString>& error) {
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

void QuoteConfirmDialog::refreshButtons() {
    // The box is locked too, so consent cannot be taken back while the confirmation that relies on
    // it is under way.
    m_agree->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_confirm->setEnabled(m_agree->isChecked() && !m_saving);
}

} // namespace yvn
