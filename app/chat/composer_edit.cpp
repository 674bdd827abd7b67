#include "chat/composer_edit.h"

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
    connect(document(), &QTextDocument::contentsChanged, this, &ComposerEdit::fitHeight);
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

void ComposerEdit::fitHeight() {
    // One to four visible lines; longer text scrolls inside the field.
    const int lines = qBound(1, document()->blockCount(), 4);
    const int lineHeight = fontMetrics().lineSpacing();
    const int frame = int(document()->documentMargin() * 2) + frameWidth() * 2 + 4;
    setFixedHeight(lines * lineHeight + frame);
}

} // namespace yvn
