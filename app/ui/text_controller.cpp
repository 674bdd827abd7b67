/*
 * Holds a text outside the widgets that show it and binds fields to it in both directions;
 * comparing before each write keeps a change from circling between the two.
 */
#include "ui/text_controller.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace yvn {

TextController::TextController(QString text, QObject* parent)
    : QObject(parent), m_text(std::move(text)) {}

void TextController::setText(const QString& text) {
    // Equal text emits nothing, which ends the round trip of a bound field.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

void TextController::bind(QLineEdit* field, TextController* holder) {
    field->setText(holder->text());
    // textEdited reports only the user's edits, so text set from the holder does not come back
    // here.
    QObject::connect(field, &QLineEdit::textEdited, holder, &TextController::setText);
    QObject::connect(holder, &TextController::textChanged, field, [field](const QString& text) {
        if (field->text() != text)
            field->setText(text);
    });
}

void TextController::bind(QPlainTextEdit* field, TextController* holder) {
    field->setPlainText(holder->text());
    QObject::connect(field, &QPlainTextEdit::textChanged, holder,
                     [field, holder] { holder->setText(field->toPlainText()); });
    QObject::connect(holder, &TextController::textChanged, field, [field](const QString& text) {
        // Writing equal text again would move the cursor to the start while the user types.
        if (field->toPlainText() != text)
            field->setPlainText(text);
    });
}

} // namespace yvn
