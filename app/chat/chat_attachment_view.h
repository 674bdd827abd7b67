#pragma once

#include "app_export.h"

#include <QJsonObject>

class QWidget;

namespace yvn {

class HomePageState;

// The view of a message's attachment inside its bubble.
YVN_APP_EXPORT QWidget* chatAttachmentView(HomePageState& state, const QJsonObject& message,
                                           QWidget* parent);

} // namespace yvn
