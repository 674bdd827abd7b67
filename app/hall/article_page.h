#pragma once

#include "app_export.h"
#include "hall/hall_page_dialog.h"
#include "hall/policy_services.h"

#include <QJsonObject>
#include <functional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace yvn {

// "政策信息": one policy item in full, its official source and the institutions whose
// services match its topic.
class YVN_APP_EXPORT ArticlePage : public HallPageDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& url)> openSource;
        std::function<void(const QList<QJsonObject>& services)> openInstitution;
        std::function<void()> goToHall;
    };

    ArticlePage(const QJsonObject& item, Actions actions, QWidget* parent = nullptr);

    // The service directory arrived: lists the related institutions.
    void showDirectory(const QList<QJsonObject>& services);
    void showDirectoryFailure();

    static QString metaLine(const QJsonObject& item);

private:
    QJsonObject m_item;
    Actions m_actions;
    QProgressBar* m_progress;
    QLabel* m_status;
    QVBoxLayout* m_institutions;
};

} // namespace yvn
