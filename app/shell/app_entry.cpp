#include "shell/app_entry.h"

#include "look/appearance.h"
#include "platform/platform.h"
#include "platform/standard_components.h"
#include "shell/qt_translations.h"
#include "shell/screenshot_option.h"
#include "shell/yorvane_app.h"
#include "ui/theme.h"

#include <cstdio>
#include <cstdlib>

namespace yvn {

QWidget* createRootView() {
    // Qt's own menus and dialogs speak Chinese from the first widget on.
    installQtTranslations();
    // The saved tint must be in force before the first frame. The preferences answer at
    // once, so the restore has finished here; a slower store would re-apply the theme
    // through the appearance's change signal when its answer arrives.
    QCoro::Task<> restore = appAppearance().restore();
    if (!restore.isReady())
        std::fputs("The saved background is applied once the preferences answer.\n", stderr);
    theme::applyToApplication(appAppearance().color());
    return new YorvaneApp;
}

} // namespace yvn

bool yvnRegisterComponent(const char* name) {
    return yvn::registerStandardComponent(QString::fromUtf8(name));
}

void yvnReleaseComponents() {
    yvn::Platform::instance().release();
}

QWidget* yvnCreateRootView(const QStringList* arguments) {
    QString error;
    const QStringList args = arguments ? *arguments : QStringList();
    const std::optional<yvn::ScreenshotRequest> screenshot =
        yvn::parseScreenshotRequest(args, &error);
    if (!error.isEmpty()) {
        // A mistyped option is the user's, not a broken installation: say which option and
        // what it expects, and end with the usage-error code command-line tools use. Nothing
        // has started yet, so there is nothing to tear down.
        std::fprintf(stderr, "yorvane_client: %s\n\n%s", qPrintable(error),
                     qPrintable(yvn::screenshotUsage()));
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(2);
    }
    QWidget* root = yvn::createRootView();
    if (screenshot)
        yvn::scheduleScreenshot(static_cast<yvn::YorvaneApp*>(root), *screenshot);
    return root;
}
