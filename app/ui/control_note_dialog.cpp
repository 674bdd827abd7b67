#include "ui/control_note_dialog.h"

#include "ui/text_controller.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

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
    theme::setRole(m_counter, "muted");

    // The limit is enforced before the holder sees the text.
    connect(m_field->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) {
                m_editStart = position;
                m_editEnd = position + added;
            });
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

ControlNoteDialog::Cut ControlNoteDialog::excessOf(const QString& text, int limit,
                                                   qsizetype editStart, qsizetype editEnd) {
    // Characters as the user sees them: an emoji or a letter with its accents is one, and a
    // cut never splits one into broken halves.
    QList<qsizetype> ends; // where each character ends
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.append(at);
    Cut cut{ends.size(), 0, 0};
    const qsizetype excess = ends.size() - limit;
    if (excess <= 0)
        return cut;
    auto startOf = [&ends](qsizetype index) { return index == 0 ? 0 : ends[index - 1]; };

    // Take the excess off the end of what was just typed or pasted, so the text around it
    // stays whole; a note already full refuses further input.
    if (editEnd > editStart) {
        const qsizetype last =
            std::lower_bound(ends.cbegin(), ends.cend(), editEnd) - ends.cbegin();
        qsizetype firstInEdit = 0;
        if (editStart > 0)
            firstInEdit =
                (std::lower_bound(ends.cbegin(), ends.cend(), editStart) - ends.cbegin()) + 1;
        if (last < ends.size()) {
            const qsizetype first = qMax(last - excess + 1, firstInEdit);
            if (first <= last) {
                cut.from = startOf(first);
                cut.to = ends[last];
                return cut;
            }
        }
    }
    // Nothing of the edit can go (or there was none): drop the characters past the limit.
    cut.from = startOf(limit);
    cut.to = text.size();
    return cut;
}

void ControlNoteDialog::enforceLimit() {
    const QString text = m_field->toPlainText();
    const Cut cut = excessOf(text, kMaxLength, m_editStart, m_editEnd);
    // One edit is trimmed once; a text still too long is then cut at its end.
    m_editStart = m_editEnd = 0;
    if (cut.to > cut.from) {
        QTextCursor cursor(m_field->document());
        cursor.setPosition(static_cast<int>(cut.from));
        cursor.setPosition(static_cast<int>(cut.to), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return; // the removal emits textChanged again
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(cut.characters).arg(kMaxLength));
}

void ControlNoteDialog::submit() {
    const QString trimmed = m_field->toPlainText().trimmed();
    if (trimmed.isEmpty())
        return;
    m_note = trimmed;
    accept();
}

} // namespace yvn
