#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace yvn {

// "我的政策提醒": the reminders collected for the user, page by page. Tapping one closes the
// dialog with that reminder chosen.
class YVN_APP_EXPORT PolicyRemindersDialog : public QDialog {
    Q_OBJECT
public:
    PolicyRemindersDialog(const QList<QJsonObject>& items, bool moreAvailable,
                          std::function<void()> onLoadMore, QWidget* parent = nullptr);

    // Rows are only ever added; the ones shown stay.
    void appendItems(const QList<QJsonObject>& items);
    void setMoreAvailable(bool more);
    void setLoadingMore(bool loading);
    int itemCount() const { return static_cast<int>(m_items.size()); }
    bool loadingMore() const { return m_loadingMore; }
    std::optional<QJsonObject> chosen() const { return m_chosen; }

private:
    void refresh();

    QList<QJsonObject> m_items;
    bool m_more = false;
    bool m_loadingMore = false;
    std::optional<QJsonObject> m_chosen;
    QLabel* m_empty;
    QVBoxLayout* m_rows;
    QPushButton* m_moreButton;
};

} // namespace yvn
