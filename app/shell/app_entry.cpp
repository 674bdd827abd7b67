#include "shell/app_entry.h"

#include "platform/standard_components.h"
#include "shell/theme.h"
#include "shell/yorvane_app.h"

namespace yvn {

QWidget* createRootView() {
    theme::applyToApplication(theme::kCard);
    return new YorvaneApp;
}

} // namespace yvn

bool yvnRegisterComponent(const char* name) {
    return yvn::registerStandardComponent(QString::fromUtf8(name));
}

QWidget* yvnCreateRootView(const QStringList*) {
    return yvn::createRootView();
}
