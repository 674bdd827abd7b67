/*
 * Builds captioned input fields and buttons for dialogs. The field builders append caption and
 * field to the given column and bind the field to the caller's text controller, whereas the button
 * builder leaves placement to the caller. Widgets belong to the given parent, and the name passed
 * in becomes the object name.
 */
#include "provider/provider_form.h"

#include "ui/text_controller.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

QLineEdit* formLine(QVBoxLayout* column, QWidget* parent, const QString& label, int maxLength,
                    TextController* holder, const char* name, const QString& hint) {
    auto* caption = new QLabel(label, parent);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    // With 0 or less, QLineEdit keeps its own default limit of 32767 characters.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    caption->setBuddy(field);
    TextController::bind(field, holder);
    column->addWidget(caption);
    column->addWidget(field);
    return field;
}

QPlainTextEdit* formText(QVBoxLayout* column, QWidget* parent, const QString& label, int lines,
                         int maxLength, TextController* holder, const char* name,
                         const QString& hint) {
    auto* caption = new QLabel(label, parent);
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    // Tab moves on to the next field instead of typing a tab character.
    field->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(field->font()).lineSpacing();
    // The extra 16 pixels leave room for frame and margins: 3 lines at a spacing of 18 give 70.
    field->setFixedHeight(lineHeight * lines + 16);
    TextController::bind(field, holder);
    if (maxLength > 0) {
        // A plain text field has no length limit of its own: cut what goes beyond, keeping
        // the cursor where it was.
        QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, maxLength] {
            const QString text = field->toPlainText();
            if (text.size() <= maxLength)
                return;
            QTextCursor cursor = field->textCursor();
            const int position = qMin(cursor.position(), maxLength);
            // setPlainText emits textChanged again, and the nested call returns at the length
            // test. It also resets the cursor, hence the position saved above: with a limit of 10,
            // a cursor at 4 stays at 4 and one at 12 moves to 10.
            field->setPlainText(text.left(maxLength));
            cursor = field->textCursor();
            cursor.setPosition(position);
            field->setTextCursor(cursor);
        });
    }
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    return field;
}

QPushButton* dialogButton(const QString& text, QWidget* parent, const char* name, bool filled) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    // Push buttons in a QDialog are auto-default, so Enter in a line field could otherwise click
    // one.
    button->setAutoDefault(false);
    if (filled)
        button->setProperty("filled", true);
    else
        button->setProperty("flat", true);
    return button;
}

} // namespace yvn
