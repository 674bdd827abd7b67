#pragma once

#include "app_export.h"
#include "ui/busy_dialog.h"
#include "ui/line_icon.h"

#include <QList>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace yvn {

// One row of an account list: a title, a subtitle and at most one action at the right,
// shown as an icon button (with the label as its tooltip) or as a text button.
struct AccountListRow {
    struct Action {
        QString label;
        std::optional<LineIcon> icon;
        QString objectName;
        std::function<void()> run;
    };
    QString title;
    QString subtitle;
    std::optional<Action> action;
};

// The list dialogs of the account pages (devices, blocked users, personal-data requests,
// reports): optional content above the rows, the rows of server records as plain text, a
// line when there are none, optional content below, and "关闭".
class YVN_APP_EXPORT AccountListDialog : public BusyDialog {
    Q_OBJECT
public:
    AccountListDialog(const QString& objectName, const QString& title, int contentWidth,
                      QWidget* parent = nullptr);
    void addAbove(QWidget* widget);
    // `emptyText` empty: no line when the list is empty.
    void setRows(const QList<AccountListRow>& rows, const QString& emptyText = {});
    void addBelow(QWidget* widget);

private:
    QVBoxLayout* m_above;
    QVBoxLayout* m_rows;
    QVBoxLayout* m_below;
};

} // namespace yvn
