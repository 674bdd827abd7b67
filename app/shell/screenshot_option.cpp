/*
 * Turns command-line arguments into a request and carries it out on the running window. Parsing is
 * plain and synchronous; the picture is taken by a coroutine that waits for start-up to end, sets
 * the guest flag, destination and size, lets the view settle, then saves the file and ends the
 * event loop.
 */
#include "shell/screenshot_option.h"

#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <cstdio>
#include <qcoro/qcorosignal.h>

namespace yvn {

QString screenshotUsage() {
    return QStringLiteral(
        "Usage: yorvane_client [--screenshot FILE.png [--size WIDTHxHEIGHT] [--guest] "
        "[--nav INDEX]]\n"
        "  --screenshot FILE.png  save a picture of the started window and quit\n"
        "  --size WIDTHxHEIGHT    window size of the picture (default 1280x720)\n"
        "  --guest                browse as a guest before the picture is taken\n"
        "  --nav INDEX            destination of the rail to show, 0 to 4\n");
}

std::optional<ScreenshotRequest> parseScreenshotRequest(const QStringList& arguments,
                                                        QString* error) {
    // Without this option the others are ignored and error stays untouched, which is how a caller
    // tells "not asked for" from "asked for wrongly".
    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at < 0)
        return std::nullopt;
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    ScreenshotRequest request;
    // A following option is not taken as the file name, so "--screenshot --guest" is an error.
    if (at + 1 >= arguments.size() || arguments[at + 1].startsWith(QStringLiteral("--")))
        return fail(QStringLiteral("--screenshot expects the PNG file to write, such as home.png"));
    request.file = arguments[at + 1];

    const qsizetype sizeAt = arguments.indexOf(QStringLiteral("--size"));
    if (sizeAt >= 0) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        // value gives an empty string past the end, so a trailing --size fails the pattern. Each
        // side needs two to five digits: 1280x720 passes, 5x720 does not.
        const auto match = pattern.match(arguments.value(sizeAt + 1));
        if (!match.hasMatch())
            return fail(QStringLiteral("--size expects WIDTHxHEIGHT, such as 1280x720"));
        request.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    request.guest = arguments.contains(QStringLiteral("--guest"));
    const qsizetype navAt = arguments.indexOf(QStringLiteral("--nav"));
    if (navAt >= 0) {
        bool ok = false;
        const int index = arguments.value(navAt + 1).toInt(&ok);
        if (!ok || index < NavHome || index > NavAccount)
            return fail(QStringLiteral("--nav expects a destination index from 0 to 4"));
        request.navIndex = index;
    }
    return request;
}

namespace {

// Both parameters are held by value because the coroutine outlives the call that starts it. The
// root must exist at the start; after each wait the pointers are tested again, as the window may
// have gone meanwhile.
QCoro::Task<> takeScreenshot(QPointer<YorvaneApp> root, ScreenshotRequest request) {
    QPointer<HomePageState> state = root->homePage()->state();
    // The signal reports other changes as well, so the flag is tested again after each one.
    while (state && state->_booting)
        co_await qCoro(state.data(), &HomePageState::changed);
    if (!root || !state)
        co_return;
    // A restored session takes precedence over --guest. Without a token, index 3 or 4 goes through
    // _goToLogin, which clears this flag again.
    if (request.guest && !state->_token)
        state->_update([&] { state->_guestBrowsing = true; });
    // Choosing the destination starts its loads, as a click would.
    state->_selectNav(request.navIndex.value_or(state->_navIndex));
    // A host may hold the view inside its own window; that window follows the size too.
    if (root->window() != root.data())
        root->window()->resize(request.size);
    root->resize(request.size);
    // Let the refresh, the layouts and any quick loads settle before the picture is taken.
    co_await HomePageState::_delay(std::chrono::milliseconds(1500));
    if (!root)
        co_return;
    root->resize(request.size);
    // The picture is in device pixels: at a scale of 2, a 1280x720 window is reported as
    // 2560x1440.
    const QPixmap shot = root->grab();
    const bool saved = shot.save(request.file, "PNG");
    std::fprintf(stderr, "%s %s (%dx%d)\n", saved ? "wrote" : "could not write",
                 qPrintable(request.file), shot.width(), shot.height());
    QCoreApplication::exit(saved ? 0 : 1);
}

} // namespace

void scheduleScreenshot(YorvaneApp* root, const ScreenshotRequest& request) {
    // The returned task is dropped; the coroutine has already started and runs on by itself.
    takeScreenshot(root, request);
}

} // namespace yvn
