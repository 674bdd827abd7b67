/*
 * Provides the form for writing or revising a quote. The texts live in holders handed in by the
 * caller, which are bound to the fields, so the caller reads the input from the holders and only
 * the chosen service from the dialog. Saving is a signal: the receiver sends the quote, locks the
 * buttons with setSaving, and either shows a failure with setError or closes the dialog. The
 * expiry is picked in a second dialog and reaches its field through the holder.
 */
#include "trade/quote_editor_dialog.h"

#include "trade/trade_look.h"
#include "trade/valid_until_dialog.h"
#include "ui/chevron_combo_box.h"
#include "ui/text_controller.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

using namespace trade;

namespace {

constexpr int kMaxText = 2000;

QPlainTextEdit* textArea(const QString& label, const QString& role, TextController* holder,
                         QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(role);
    field->setAccessibleName(label);
    field->setPlaceholderText(label);
    // Room for three lines of the current font plus 16 pixels: with a line spacing of 20 the field
    // is 76 high.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    TextController::bind(field, holder);
    // At most 2000 characters: longer input is cut at the limit as it is typed.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] {
        // Setting the text emits textChanged again, so this handler runs a second time within
        // itself. It stops there because the text is then exactly at the limit: 2005 characters
        // are cut to 2000, and 2000 is not more than 2000.
        const QString text = field->toPlainText();
        if (text.size() > kMaxText) {
            field->setPlainText(text.left(kMaxText));
            // Replacing the whole text puts the cursor at the start, so it is moved to the end for
            // typing to go on there.
            field->moveCursor(QTextCursor::End);
        }
    });
    return field;
}

} // namespace

// The holders must outlive the dialog, which stores their pointers and does not delete them.
// _editQuote keeps to this by deleting them after the dialog.
QuoteEditorDialog::QuoteEditorDialog(bool revising, const QList<QJsonObject>& services,
                                     qint64 serviceId, Holders holders, QWidget* parent)
    : QDialog(parent), m_holders(holders) {
    setObjectName(QStringLiteral("quoteEditorDialog"));
    setWindowTitle(revising ? QStringLiteral("修改报价") : QStringLiteral("提交服务报价"));
    setModal(true);
    resize(520, 620);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);

    m_service = new ChevronComboBox(body);
    m_service->setObjectName(QStringLiteral("quoteServiceCombo"));
    m_service->setAccessibleName(QStringLiteral("服务项目"));
    // Each entry carries its service id as data, which serviceId() reads back later. If no id
    // matches, the combo box keeps its first entry selected, so the caller has to make sure that a
    // revised quote's service is in the list.
    for (const QJsonObject& service : services) {
        m_service->addItem(service.value(QStringLiteral("title")).toString(),
                           service.value(QStringLiteral("id")).toInteger());
        if (service.value(QStringLiteral("id")).toInteger() == serviceId)
            m_service->setCurrentIndex(m_service->count() - 1);
    }
    // A revision keeps its service.
    m_service->setEnabled(!revising);
    form->addRow(QStringLiteral("服务项目"), m_service);
    m_content = textArea(QStringLiteral("服务内容"), QStringLiteral("quoteContentEdit"),
                         holders.content, body);
    form->addRow(QStringLiteral("服务内容"), m_content);
    m_scope = textArea(QStringLiteral("服务范围与约定"), QStringLiteral("quoteScopeEdit"),
                       holders.scope, body);
    form->addRow(QStringLiteral("服务范围与约定"), m_scope);

    auto* validRow = new QHBoxLayout;
    m_validUntil = new QLineEdit(body);
    m_validUntil->setObjectName(QStringLiteral("quoteValidUntilField"));
    m_validUntil->setAccessibleName(QStringLiteral("报价有效至（逐笔选择）"));
    // The expiry cannot be typed; it changes only through the holder, so the field always has the
    // one format that setValidUntil writes or the value the quote came with.
    m_validUntil->setReadOnly(true);
    TextController::bind(m_validUntil, holders.validUntil);
    m_calendar = button(QStringLiteral("选择"), QStringLiteral("quoteValidUntilButton"), body,
                        ButtonKind::Text);
    m_calendar->setAccessibleName(QStringLiteral("选择报价有效期"));
    validRow->addWidget(m_validUntil, 1);
    validRow->addWidget(m_calendar);
    form->addRow(QStringLiteral("报价有效至（逐笔选择）"), validRow);

    m_amount = new QLineEdit(body);
    m_amount->setObjectName(QStringLiteral("quoteAmountEdit"));
    m_amount->setAccessibleName(QStringLiteral("最终报价（元）"));
    // Only a hint for on-screen keyboards. With a physical keyboard it is the validator below that
    // keeps other characters out.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A decimal keypad without a sign.
    m_amount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_amount));
    TextController::bind(m_amount, holders.amount);
    form->addRow(QStringLiteral("最终报价（元）"), m_amount);
    form->addRow(textLabel(QStringLiteral("提交报价后双方分别确认，未确认报价不会生成订单。修改内"
                                          "容或金额会使原确认失效。"),
                           body, QStringLiteral("quoteEditorNote"), theme::TextStyle::BodySmall,
                           Tone::Muted));
    m_error = textLabel({}, body, QStringLiteral("quoteEditorError"), theme::TextStyle::BodyMedium,
                        Tone::Error);
    m_error->hide();
    form->addRow(m_error);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("quoteEditorCancelButton"), this,
                      ButtonKind::Text);
    m_save = button(QStringLiteral("保存报价"), QStringLiteral("quoteSaveButton"), this,
                    ButtonKind::Filled);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Guards against a second request while one is running, in addition to the disabled
        // button.
        if (!m_saving)
            emit saveRequested();
    });
    connect(m_calendar, &QPushButton::clicked, this, &QuoteEditorDialog::chooseValidUntil);
}

qint64 QuoteEditorDialog::serviceId() const {
    // Gives the id stored with the selected entry, or 0 when nothing is selected.
    return m_service->currentData().toLongLong();
}

void QuoteEditorDialog::setSaving(bool saving) {
    // The flag must be kept beside the button state because the save handler tests it. The fields
    // stay editable, but the request already holds its own copy of the texts, so typing now does
    // not alter what is being sent.
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
}

void QuoteEditorDialog::setError(const std::optional<QString>& error) {
    // Without an error the label is emptied and hidden, so it takes no room in the form.
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

void QuoteEditorDialog::setValidUntil(const QDateTime& local) {
    QDateTime chosen = local;
    // Seconds and milliseconds are dropped, as the choice is meant to the minute. The result is
    // stored in UTC: 18:30:45 picked at UTC+8 becomes 18:30:00 and is written with the time
    // 10:30:00.000Z.
    chosen.setTime(QTime(local.time().hour(), local.time().minute()));
    m_holders.validUntil->setText(chosen.toUTC().toString(Qt::ISODateWithMs));
}

void QuoteEditorDialog::chooseValidUntil() {
    // Starts from the current local time. The picker opens without blocking, so its result arrives
    // in the handler below, and cancelling leaves the expiry as it was.
    auto* picker = new ValidUntilDialog(QDateTime::currentDateTime(), this);
    QPointer<QuoteEditorDialog> self(this);
    connect(picker, &QDialog::accepted, this, [self, picker] {
        if (self)
            self->setValidUntil(picker->chosen());
    });
    // The picker deletes itself once closed. Qt defers that deletion to the event loop, so the
    // accepted handler can still read the chosen time from it.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
}

} // namespace yvn
