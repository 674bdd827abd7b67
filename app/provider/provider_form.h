#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace yvn {

class TextController;

// Small builders shared by the workbench dialogs, so every form row reads the same.
QLineEdit* formLine(QVBoxLayout* column, QWidget* parent, const QString& label, int maxLength,
                    TextController* holder, const char* name, const QString& hint = {});
// A multi-line field `lines` rows high; `maxLength` 0 is unlimited.
QPlainTextEdit* formText(QVBoxLayout* column, QWidget* parent, const QString& label, int lines,
                         int maxLength, TextController* holder, const char* name,
                         const QString& hint = {});
QPushButton* dialogButton(const QString& text, QWidget* parent, const char* name,
                          bool filled = false);

} // namespace yvn
