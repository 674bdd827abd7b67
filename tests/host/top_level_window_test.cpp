// The window mechanics of the host in process, on the offscreen platform: content that
// covers the client area, creation refused by onCreated(), teardown on close.
#include "top_level_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QtTest>

using namespace yvn::host;

namespace {

class ProbeWindow : public TopLevelWindow {
public:
    bool accept = true;
    int created = 0;
    int destroying = 0;

protected:
    bool onCreated() override {
        ++created;
        return accept;
    }
    void onDestroying() override { ++destroying; }
};

} // namespace

class TopLevelWindowTest : public QObject {
    Q_OBJECT
private slots:
    void contentCoversTheClientArea();
    void showingKeepsTheFrameAtTheOrigin_data();
    void showingKeepsTheFrameAtTheOrigin();
    void refusedCreationLeavesItHidden();
    void closingTearsDownOnce_data();
    void closingTearsDownOnce();
};

void TopLevelWindowTest::contentCoversTheClientArea() {
    ProbeWindow window;
    QVERIFY(window.createWindow(QStringLiteral("Pellarin"), QPoint(10, 10), QSize(640, 360)));
    QCOMPARE(window.created, 1);
    QVERIFY(!window.isVisible());
    auto* content = new QWidget;
    window.attachContent(content);
    QCOMPARE(content->parentWidget(), &window);
    QCOMPARE(content->geometry(), window.clientArea());
    QCOMPARE(window.clientArea().size(), QSize(640, 360));
    QVERIFY(!window.showWindow());
    QVERIFY(window.isVisible());
    QVERIFY(window.showWindow());
    window.resize(800, 500);
    QTRY_COMPARE(content->geometry(), QRect(0, 0, 800, 500));
}

void TopLevelWindowTest::showingKeepsTheFrameAtTheOrigin_data() {
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("main window's origin") << QPoint(10, 10);
    QTest::newRow("further in") << QPoint(200, 120);
}

void TopLevelWindowTest::showingKeepsTheFrameAtTheOrigin() {
    // The origin is where the outer frame goes, from creation on; the first show must not
    // move the window by its frame (the offscreen platform draws a frame of its own).
    QFETCH(QPoint, origin);
    ProbeWindow window;
    QVERIFY(window.createWindow(QStringLiteral("Pellarin"), origin, QSize(640, 360)));
    QCOMPARE(window.frameGeometry().topLeft(), origin);
    QVERIFY(window.geometry().topLeft() != origin);
    const QRect client = window.geometry();
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().topLeft(), origin);
    QCOMPARE(window.geometry(), client);
    QCOMPARE(window.size(), QSize(640, 360));
}

void TopLevelWindowTest::refusedCreationLeavesItHidden() {
    ProbeWindow window;
    window.accept = false;
    QVERIFY(!window.createWindow(QStringLiteral("Pellarin"), QPoint(10, 10), QSize(640, 360)));
    QVERIFY(!window.isVisible());
}

void TopLevelWindowTest::closingTearsDownOnce_data() {
    QTest::addColumn<bool>("quitOnClose");
    QTest::addColumn<int>("loopResult");
    // Once the application was told to quit, no event loop runs again: keep this row last.
    QTest::newRow("keep running") << false << 7;
    QTest::newRow("quit on close") << true << 0;
}

void TopLevelWindowTest::closingTearsDownOnce() {
    QFETCH(bool, quitOnClose);
    QFETCH(int, loopResult);
    auto window = std::make_unique<ProbeWindow>();
    QVERIFY(window->createWindow(QStringLiteral("Pellarin"), QPoint(10, 10), QSize(640, 360)));
    window->setQuitOnClose(quitOnClose);
    window->showWindow();
    QCOMPARE(window->destroying, 0);
    QVERIFY(window->close());
    QCOMPARE(window->destroying, 1);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->isCreated());
    // The quit is posted: the running event loop ends with 0, or runs on to its own end.
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, [&loop] { loop.exit(7); });
    QCOMPARE(loop.exec(), loopResult);
}

QTEST_MAIN(TopLevelWindowTest)
#include "top_level_window_test.moc"
