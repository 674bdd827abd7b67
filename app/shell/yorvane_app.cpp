#include "shell/yorvane_app.h"

#include "look/appearance.h"
#include "shell/home_page.h"
#include "shell/theme.h"

#include <QVBoxLayout>

namespace yvn {

YorvaneApp::YorvaneApp(QWidget* parent) : QWidget(parent), m_home(new HomePage(this)) {
    setObjectName(QStringLiteral("yorvaneRoot"));
    setWindowTitle(QStringLiteral("Yorvane"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_home);
    // The page background follows the chosen tint everywhere.
    connect(&appAppearance(), &AppearanceController::changed, this,
            [] { theme::applyToApplication(appAppearance().color()); });
}

} // namespace yvn
