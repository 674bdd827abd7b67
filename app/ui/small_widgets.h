#pragma once

#include <QString>

class QProgressBar;
class QPushButton;
class QWidget;

namespace yvn {

// The thin busy bar above a list.
QProgressBar* thinProgress(QWidget* parent, const char* name);
// A chip: a rounded checkable button; `checked` shows it selected.
QPushButton* makeChip(const QString& text, QWidget* parent, const char* name);
// Enter in a dialog's text field must not press whichever button happens to be the default.
void disableAutoDefault(QWidget* dialog);
// A small grey note line.
QWidget* mutedNote(const QString& text, QWidget* parent, const char* name);

} // namespace yvn
