#include "ui/control_note_dialog.h"

#include "shell/theme.h"
#include "ui/text_controller.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace yvn {

ControlNoteDialog::ControlNoteDialog(const QString& title, TextController* holder, QWidget* parent)
    : QDialog(parent), m_field(new QPlainTextEdit(this)), m_counter(new QLabel(this)),
      m_submit(new QPushButton(QStringLiteral("提交"), this)) {
    setObjectName(QStringLiteral("controlNoteDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("controlNoteTitle"));
    theme::setTextStyle(heading, theme::TextStyle::TitleMedium);

    const QString label = QStringLiteral("说明与证据（必填）");
    auto* fieldLabel = new QLabel(label, this);
    fieldLabel->setBuddy(m_field);
    m_field->setObjectName(QStringLiteral("controlNoteEdit"));
    m_field->setAccessibleName(label);
    m_field->setPlaceholderText(label);
    m_field->setTabChangesFocus(true);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Four visible lines; longer notes scroll.
    const int lineHeight = QFontMetrics(m_field->font()).lineSpacing();
    m_field->setFixedHeight(lineHeight * 4 + 2 * 12 +
                            2 * static_cast<int>(m_field->document()->documentMargin()));

    m_counter->setObjectName(QStringLiteral("controlNoteCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    theme::setTextStyle(m_counter, theme::TextStyle::BodySmall);
    m_counter->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kMutedText.name()));

    // The limit is enforced before the holder sees the text.
    connect(m_field, &QPlainTextEdit::textChanged, this, &ControlNoteDialog::enforceLimit);
    TextController::bind(m_field, holder);
    enforceLimit();

    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("controlNoteCancel"));
    cancel->setAccessibleName(QStringLiteral("取消"));
    cancel->setProperty("flat", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_submit->setObjectName(QStringLiteral("controlNoteSubmit"));
    m_submit->setAccessibleName(QStringLiteral("提交"));
    m_submit->setProperty("filled", true);
    m_submit->setDefault(false);
    m_submit->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this, &ControlNoteDialog::submit);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    column->addWidget(heading);
    column->addWidget(fieldLabel);
    column->addWidget(m_field);
    column->addWidget(m_counter);
    column->addLayout(buttons);
    setMinimumWidth(420);
}

void ControlNoteDialog::enforceLimit() {
    const QString text = m_field->toPlainText();
    if (text.size() > kMaxLength) {
        // Cut the excess at the end so a paste never exceeds the limit.
        QTextCursor cursor(m_field->document());
        cursor.setPosition(kMaxLength);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return; // the removal emits textChanged again
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
}

void ControlNoteDialog::submit() {
    const QString trimmed = m_field->toPlainText().trimmed();
    if (trimmed.isEmpty())
        return;
    m_note = trimmed;
    accept();
}

} // namespace yvn
