#pragma once

#include "app_export.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace yvn {

class TextController;

// Asks for a required written note (a reason with its evidence). "提交" closes the dialog
// only when the note holds more than white space.
class YVN_APP_EXPORT ControlNoteDialog : public QDialog {
    Q_OBJECT
public:
    // At most this many characters, counted as the user sees them.
    static constexpr int kMaxLength = 2000;

    ControlNoteDialog(const QString& title, TextController* holder, QWidget* parent = nullptr);
    // The trimmed note once "提交" accepted the dialog.
    QString note() const { return m_note; }

private:
    // What to remove so the text holds at most `limit` characters, given the range the last
    // edit inserted.
    struct Cut {
        qsizetype characters;
        qsizetype from;
        qsizetype to;
    };
    static Cut excessOf(const QString& text, int limit, qsizetype editStart, qsizetype editEnd);
    void enforceLimit();
    void submit();

    QPlainTextEdit* m_field;
    QLabel* m_counter;
    QPushButton* m_submit;
    QString m_note;
    qsizetype m_editStart = 0;
    qsizetype m_editEnd = 0;
};

} // namespace yvn
