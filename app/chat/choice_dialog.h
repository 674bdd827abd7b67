#pragma once

#include "app_export.h"
#include "chat/chat_rules.h"

#include <QDialog>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

// A simple choice: a heading, an optional subtitle and one button per option. Choosing
// one accepts the dialog with its value; closing it gives nothing.
class YVN_APP_EXPORT ChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ChoiceDialog(const QString& title, const QString& subtitle, const QList<ChoiceOption>& options,
                 QWidget* parent = nullptr);
    std::optional<QString> chosen() const { return m_chosen; }

private:
    std::optional<QString> m_chosen;
};

// Opens the dialog over `parent`, waits for it and deletes it.
YVN_APP_EXPORT QCoro::Task<std::optional<QString>>
chooseOne(QWidget* parent, QString title, QList<ChoiceOption> options, QString subtitle = {});

} // namespace yvn
