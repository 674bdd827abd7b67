#include "chat/composer_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextDocument>

namespace yvn {

ComposerEdit::ComposerEdit(std::function<void()> send, QWidget* parent)
    : QPlainTextEdit(parent), m_send(std::move(send)) {
    setObjectName(QStringLiteral("composerEdit"));
    setAccessibleName(QStringLiteral("输入消息"));
    setPlaceholderText(QStringLiteral("输入消息"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The plain-text layout reports its size in lines, wrapped lines included, and reports
    // again when a new width wraps the text differently.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ComposerEdit::fitHeight);
    fitHeight();
}

void ComposerEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        if (m_send)
            m_send();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool ComposerEdit::event(QEvent* event) {
    const bool handled = QPlainTextEdit::event(event);
    // The style sheet's border and padding arrive with polishing, after construction.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange)
        fitHeight();
    return handled;
}

void ComposerEdit::fitHeight() {
    // One to four visible lines; longer text scrolls inside the field.
    const int lines = qBound(1, document()->lineCount(), 4);
    const int lineHeight = fontMetrics().lineSpacing();
    const int frame = int(document()->documentMargin() * 2) + frameWidth() * 2 + 4;
    setFixedHeight(lines * lineHeight + frame);
}

} // namespace yvn
