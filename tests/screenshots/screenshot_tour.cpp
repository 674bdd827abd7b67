// Draws the pictures of the README and the user guide: starts the development backend on a
// free port with fresh demo data, plays the demo story through its API, then walks the real
// window through each main page as a user would, wide and narrow, and saves each page as
// <page>-<wide|narrow>.png in the folder given. scripts/screenshots runs it.
#include "chat/message_list_view.h"
#include "demo_api.h"
#include "demo_story.h"
#include "gui_driver.h"
#include "local_dev_server.h"
#include "page_camera.h"
#include "shell/app_entry.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "state/session_store.h"
#include "test_platform.h"
#include "trade/quotes_sheet_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

struct WindowSize {
    const char* name;
    QSize size;
};

const WindowSize kSizes[] = {{"wide", {1280, 720}}, {"narrow", {600, 900}}};

// The visible button of the window with this text or accessible name.
QAbstractButton* buttonNamed(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && (button->text() == text || button->accessibleName() == text))
            return button;
    }
    return nullptr;
}

// What `find` finds once it finds something, or null after 20 s.
template <typename Find> auto waitFor(Find find) -> decltype(find()) {
    decltype(find()) found = nullptr;
    return QTest::qWaitFor([&] { return (found = find()) != nullptr; }, 20000) ? found : nullptr;
}

template <typename T = QWidget> T* waitForChild(QWidget* root, const QString& name) {
    return waitFor([&] { return visibleChild<T>(root, name); });
}

class Tour {
public:
    Tour(QString folder, QString only, TestPlatform& platform, QString base)
        : m_folder(std::move(folder)), m_only(std::move(only)), m_platform(platform),
          m_base(std::move(base)) {}

    // A window of the program at `size` whose session was stored by an earlier start (none
    // for a guest).
    std::unique_ptr<YorvaneApp> start(const QString& token, QSize size) {
        m_platform.credentials->entries.clear();
        if (!token.isEmpty())
            m_platform.credentials->entries.insert(sessionEntryKey(sessionScope(m_base, m_base)),
                                                   token);
        // Made as the host makes it, with the theme and Qt's own texts in Chinese.
        std::unique_ptr<YorvaneApp> window(static_cast<YorvaneApp*>(createRootView()));
        window->resize(size);
        window->show();
        const HomePageState& state = *window->homePage()->state();
        const bool ready = QTest::qWaitFor(
            [&] { return !state._booting && state._token.has_value() == !token.isEmpty(); }, 30000);
        if (!ready) {
            fail(QStringLiteral("the window did not start"));
            return nullptr;
        }
        return window;
    }

    // Runs `reach` (the user's clicks towards the page) and saves the page once it has
    // loaded. Pages outside the chosen one are still reached, as later pages start there.
    // `beforePicture` runs once the page has loaded (a scroll a user would make).
    void shoot(YorvaneApp& window, const QString& page, const char* size,
               const std::function<bool()>& reach,
               const std::function<void()>& beforePicture = {}) {
        if (!reach()) {
            fail(page + QStringLiteral(": the page could not be reached"));
            return;
        }
        if (!m_only.isEmpty() && m_only != page)
            return;
        if (const QString busy = shots::waitUntilSettled(window); !busy.isEmpty()) {
            fail(page + QStringLiteral(": the page did not finish loading: ") + busy);
            return;
        }
        if (beforePicture)
            beforePicture();
        const QString file =
            QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(page, QLatin1String(size)));
        if (!shots::picture(window).save(file, "PNG")) {
            fail(file + QStringLiteral(": could not be written"));
            return;
        }
        std::fprintf(stderr, "wrote %s\n", qPrintable(file));
    }

    int failures() const { return m_failures; }

private:
    void fail(const QString& what) {
        ++m_failures;
        std::fprintf(stderr, "screenshots: %s\n", qPrintable(what));
    }

    QString m_folder;
    QString m_only;
    TestPlatform& m_platform;
    QString m_base;
    int m_failures = 0;
};

bool clickNav(YorvaneApp& window, const char* role) {
    auto* button = waitForChild<QAbstractButton>(&window, QString::fromLatin1(role));
    return button && click(button);
}

// The conversation opens at its beginning; the user scrolls down to the latest messages, as
// far as the first attachment (the picture) stays whole on screen.
void scrollToLatest(YorvaneApp& window) {
    auto* list = visibleChild<MessageListView>(&window);
    if (!list)
        return;
    QScrollBar* bar = list->verticalScrollBar();
    int top = bar->maximum();
    for (QWidget* row : list->widget()->findChildren<QWidget*>(QStringLiteral("messageRow"))) {
        if (row->findChild<QWidget*>(QStringLiteral("chatAttachment")))
            top = qMin(top, row->mapTo(list->widget(), QPoint(0, 0)).y() - 8);
    }
    bar->setValue(top);
}

void customerPages(Tour& tour, YorvaneApp& window, const char* size) {
    tour.shoot(window, QStringLiteral("home"), size, [&] { return clickNav(window, "navHome"); });
    tour.shoot(window, QStringLiteral("policies"), size,
               [&] { return clickNav(window, "navPolicies"); });
    tour.shoot(window, QStringLiteral("services"), size,
               [&] { return clickNav(window, "navServices"); });
    tour.shoot(window, QStringLiteral("institution"), size, [&] {
        auto* list = waitForChild<QListView>(&window, QStringLiteral("institutionList"));
        if (!list || !QTest::qWaitFor([list] { return list->model()->rowCount() > 0; }, 20000))
            return false;
        const QRect first = list->visualRect(list->model()->index(0, 0));
        return click(list->viewport(), first.center()) &&
               waitForChild(nullptr, QStringLiteral("institutionPage")) != nullptr;
    });
    if (QWidget* page = visibleChild(nullptr, QStringLiteral("institutionPage"))) {
        QAbstractButton* back = buttonNamed(page->window(), QStringLiteral("返回"));
        if (!back || !click(back))
            qobject_cast<QDialog*>(page->window())->reject();
    }
    tour.shoot(
        window, QStringLiteral("chat"), size,
        [&] {
            if (!clickNav(window, "navMessages"))
                return false;
            auto* card = waitForChild(&window, QStringLiteral("conversationCard"));
            if (!card || !click(card))
                return false;
            // The whole story: four texts, the picture, the voice message and the answer.
            return QTest::qWaitFor(
                [&] {
                    scrollToLatest(window);
                    auto* list = visibleChild<MessageListView>(&window);
                    return list &&
                           list->findChildren<QWidget*>(QStringLiteral("messageRow")).size() >= 6;
                },
                20000);
        },
        [&] { scrollToLatest(window); });
    tour.shoot(window, QStringLiteral("quotes"), size, [&] {
        auto* button = waitForChild<QAbstractButton>(&window, QStringLiteral("quotesButton"));
        return button && click(button) &&
               QTest::qWaitFor([] { return openDialog<QuotesSheetDialog>() != nullptr; }, 20000);
    });
    if (auto* sheet = openDialog<QuotesSheetDialog>()) {
        auto* close =
            visibleChild<QAbstractButton>(sheet, QStringLiteral("quotesSheetCloseButton"));
        if (!close || !click(close))
            sheet->reject();
    }
    tour.shoot(window, QStringLiteral("orders"), size, [&] {
        auto* back = waitForChild<QAbstractButton>(&window, QStringLiteral("chatBackButton"));
        return back && click(back) && clickNav(window, "navAccount") &&
               waitForChild(&window, QStringLiteral("transactionsView"));
    });
    tour.shoot(window, QStringLiteral("settings"), size, [&] {
        auto* module = waitFor([&] { return buttonNamed(&window, QStringLiteral("我的设置")); });
        return module && click(module);
    });
}

void institutionPages(Tour& tour, YorvaneApp& window, const char* size) {
    tour.shoot(window, QStringLiteral("workbench"), size, [&] {
        return clickNav(window, "navAccount") &&
               waitForChild(&window, QStringLiteral("providerPage"));
    });
    tour.shoot(window, QStringLiteral("workbench-trades"), size, [&] {
        auto* module = waitFor([&] { return buttonNamed(&window, QStringLiteral("交易情况")); });
        return module && click(module) && waitForChild(&window, QStringLiteral("transactionsView"));
    });
    tour.shoot(window, QStringLiteral("workbench-settings"), size, [&] {
        auto* module = waitFor([&] { return buttonNamed(&window, QStringLiteral("机构设置")); });
        return module && click(module);
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2 || arguments[1].startsWith(QLatin1String("-"))) {
        std::fprintf(stderr, "Usage: yvn_screenshots FOLDER [PAGE]\n"
                             "  saves <page>-wide.png and <page>-narrow.png of each main page "
                             "(only PAGE when given) into FOLDER\n");
        return 2;
    }
    const QString folder = arguments[1];
    const QString only = arguments.value(2);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(folder));
        return 1;
    }

    LocalDevServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "screenshots: the development backend did not start: %s\n",
                     qPrintable(error));
        return 1;
    }
    // The pictures show today's times as people read them, not the tests' fixed clock.
    Platform::instance().reset();
    const std::shared_ptr<Clock> systemClock = Platform::instance().clock;
    TestPlatform platform;
    Platform::instance().clock = systemClock;
    LaunchAddress launch(server.baseUrl());

    shots::DemoSessions sessions;
    try {
        shots::DemoApi api(server.baseUrl());
        sessions = shots::seedDemoStory(api);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "screenshots: the demo story could not be stored: %s\n",
                     failure.what());
        return 1;
    }

    Tour tour(folder, only, platform, server.baseUrl());
    for (const WindowSize& size : kSizes) {
        if (auto guest = tour.start(QString(), size.size))
            tour.shoot(*guest, QStringLiteral("login"), size.name,
                       [&] { return waitForChild(guest.get(), QStringLiteral("loginButton")); });
        if (auto customer = tour.start(sessions.customerToken, size.size))
            customerPages(tour, *customer, size.name);
        if (auto institution = tour.start(sessions.institutionToken, size.size))
            institutionPages(tour, *institution, size.name);
    }
    return tour.failures() == 0 ? 0 : 1;
}
