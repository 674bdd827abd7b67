#pragma once

#include "app_export.h"

#include <QPlainTextEdit>
#include <functional>

namespace yvn {

// The message field: Enter inserts a line break, as in a letter; Ctrl+Enter sends, as desktop
// chat users expect. It grows from one to four lines.
class YVN_APP_EXPORT ComposerEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    ComposerEdit(std::function<void()> send, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitHeight();

    std::function<void()> m_send;
};

} // namespace yvn
