#pragma once

#include "app_export.h"
#include "hall/hall_page_dialog.h"

#include <QJsonObject>
#include <functional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace yvn {

// "机构详情": the institution's profile card and, once fetched, all its public services.
class YVN_APP_EXPORT InstitutionPage : public HallPageDialog {
    Q_OBJECT
public:
    InstitutionPage(const QJsonObject& institution, const QString& regionLabel,
                    QWidget* parent = nullptr);

    // The fetched services, each shown by the card the factory builds.
    void showServices(const QList<QJsonObject>& services,
                      const std::function<QWidget*(const QJsonObject&)>& card);
    void showFailure();

private:
    QProgressBar* m_progress;
    QLabel* m_status;
    QVBoxLayout* m_services;
};

} // namespace yvn
