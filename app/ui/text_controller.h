#pragma once

#include "app_export.h"

#include <QObject>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace yvn {

// An editable-text holder that text fields bind to; the state keeps the text when the
// widgets showing it are rebuilt or hidden.
class YVN_APP_EXPORT TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString text = {}, QObject* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    void clear() { setText(QString()); }

    // Two-way binding: the field shows the holder's text and edits flow back.
    static void bind(QLineEdit* field, TextController* holder);
    static void bind(QPlainTextEdit* field, TextController* holder);

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

} // namespace yvn
