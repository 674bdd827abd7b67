#pragma once

#include "app_export.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace yvn {

class YorvaneApp;

// "--screenshot <file.png> [--size <W>x<H>] [--guest] [--nav <index>]": once start-up has
// finished, the window is laid out at the given size, saved as a PNG, and the program
// quits. It lets anybody reproduce the pictures of the README from the real program.
struct ScreenshotRequest {
    QString file;
    QSize size{1280, 720};
    bool guest = false;
    std::optional<int> navIndex;
};

// What the option accepts, in the form of a command-line tool's --help.
YVN_APP_EXPORT QString screenshotUsage();
// No request when the arguments do not ask for a screenshot; `error` is set when they ask
// for one in a form that cannot be used.
YVN_APP_EXPORT std::optional<ScreenshotRequest> parseScreenshotRequest(const QStringList& arguments,
                                                                       QString* error);
// Takes the screenshot once the root view has finished starting, then quits the application
// with 0 (or 1 when the file cannot be written).
YVN_APP_EXPORT void scheduleScreenshot(YorvaneApp* root, const ScreenshotRequest& request);

} // namespace yvn
