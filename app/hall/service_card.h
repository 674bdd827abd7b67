#pragma once

#include "app_export.h"

#include <QFrame>
#include <QJsonObject>
#include <functional>

namespace yvn {

// What the card offers, decided from the session when it is built.
enum class ServiceCardViewer { Guest, Customer, OtherAccount };

// One service of an institution: title (with "演示"), category, description and the
// contact row for the viewer.
class YVN_APP_EXPORT ServiceCard : public QFrame {
    Q_OBJECT
public:
    ServiceCard(const QJsonObject& service, ServiceCardViewer viewer, std::function<void()> onLogin,
                std::function<void()> onConsult, QWidget* parent = nullptr);
};

} // namespace yvn
