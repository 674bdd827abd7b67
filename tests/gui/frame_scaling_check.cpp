// The pages at the display scale of the run (QT_SCALE_FACTOR, set per run by CTest: 100 %,
// 125 %, 150 % and 200 %), in the window a 1920 x 1080 screen leaves at that scale: no text
// may be cut off on the login page, the frame in both layouts, the hall, the policies, the
// item page and the dialogs. Every page, filled with the longest texts the server may send,
// also fits 1280 x 720 and 600 x 900 without a horizontal scroll bar. The program's
// screenshot option draws its picture at the scale.
#include "../chat/chat_test_support.h"
#include "../trade/trade_test_support.h"
#include "backend/server_settings_dialog.h"
#include "gui_driver.h"
#include "hall/article_page.h"
#include "hall/city_picker_dialog.h"
#include "look/appearance.h"
#include "shell/home_page.h"
#include "shell/page_frame.h"
#include "shell/screenshot_option.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// An unset variable counts as 100 %. The value must be a number above zero, since laptopWindow()
// divides by it.
double scale() {
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
               ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
               : 1.0;
}

// What a 1920 x 1080 screen offers at the scale, in logical pixels, less the task bar.
QSize laptopWindow() {
    // The 1040 is divided by the scale and the 30 is not: at 150 % the height is int(693.3) - 30 =
    // 663 and the width 1280, at 200 % the window is 960 x 490.
    return QSize(int(1920 / scale()), int(1040 / scale()) - 30);
}

// Whether a widget shows all of its text. Text inside a scrolled-away part of a page is
// not cut off (the user scrolls to it); a label or button too narrow or too low for its
// text is.
QString clipped(QWidget* widget) {
    // The result is the reason the text is cut, or an empty string when it fits. The order of the
    // casts matters: push and tool buttons are abstract buttons too, so the narrower cases must
    // come before the general ones.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        // The contents rectangle already leaves out the frame but not the label's own margin,
        // which is taken off here on each side.
        const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        if (label->wordWrap()) {
            // heightForWidth() counts the margins in, so it is compared with the full height and
            // not with the inner area. One pixel of difference is allowed here and in the other
            // size comparisons that add 1.
            if (label->heightForWidth(label->width()) > label->height() + 1)
                return QStringLiteral("too low for its lines");
            // Wrapping breaks only between words: a longer word runs past the edge.
            QTextLayout layout(label->text(), label->font());
            // The text is laid out a second time with the wrapping the label uses, because the
            // height test above does not notice a line that is too wide.
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            // Each line needs its width set before it can be measured. A line that still comes out
            // wider holds a word with no place to break: in an area of 100, a word of 130 is
            // reported, one of 101 passes.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(area.width());
                if (line.naturalTextWidth() > area.width() + 1)
                    return QStringLiteral("a word wider than the label");
            }
            layout.endLayout();
            return {};
        }
        // The flag keeps the ampersand of a keyboard shortcut out of the width. Explicit line
        // breaks in the text count towards the height.
        const QSize needed = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
        if (needed.width() > area.width() + 1 || needed.height() > area.height() + 1)
            return QStringLiteral("needs %1x%2, has %3x%4")
                .arg(needed.width())
                .arg(needed.height())
                .arg(area.width())
                .arg(area.height());
        return {};
    }
    if (auto* tool = qobject_cast<QToolButton*>(widget);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        // The text is for screen readers and the tooltip; the icon must fit.
        if (tool->iconSize().width() > tool->width() || tool->iconSize().height() > tool->height())
            return QStringLiteral("icon larger than the button");
        return {};
    }
    // Check boxes land here as well as custom buttons. Only the width of the text is compared, so
    // a button that is too low is not reported by this branch.
    if (auto* button = qobject_cast<QAbstractButton*>(widget);
        button && !qobject_cast<QPushButton*>(widget) && !qobject_cast<QToolButton*>(widget)) {
        // A button that paints itself: its text must fit its width.
        if (button->fontMetrics().horizontalAdvance(button->text()) > button->width())
            return QStringLiteral("text wider than the button");
        return {};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        // The size hint includes the style's padding and the icon, so a button can fail although
        // its bare text would fit. With a hint 96 wide, a button of 95 passes and one of 94 is
        // reported.
        const QSize hint = button->sizeHint();
        if (button->width() + 1 < hint.width() || button->height() + 1 < hint.height())
            return QStringLiteral("needs %1x%2, has %3x%4")
                .arg(hint.width())
                .arg(hint.height())
                .arg(button->width())
                .arg(button->height());
        return {};
    }
    // The viewport is measured because frame and padding take height away from the widget itself.
    // How much text the box holds does not matter, since it scrolls.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        // A text box whose inner area is lower than a line cuts what is typed.
        if (edit->viewport()->height() + 1 < edit->fontMetrics().lineSpacing())
            return QStringLiteral("text area lower than a line");
    }
    // With a font height of 17 the field needs 19, less the one pixel of tolerance: 18 passes, 17
    // is reported.
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        // A field lower than its text line cuts what is typed.
        if (field->height() + 1 < field->fontMetrics().height() + 2)
            return QStringLiteral("lower than a line");
    }
    // Other widgets count as fitting. Rows that a list view paints through its delegate are not
    // widgets, so their texts are not judged here.
    return {};
}

// The root is put first because findChildren() returns only what is below it. The findings keep
// the order of the widget tree, which checkSeesCutText() relies on.
QStringList clippedTexts(QWidget* root) {
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // A widget on a hidden page of a stack is not visible either, so only the page on display
        // is judged. The page must therefore be shown before this is called.
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        const QString problem = clipped(widget);
        if (!problem.isEmpty()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text();
            found << QStringLiteral("%1 \"%2\": %3").arg(widget->objectName(), text, problem);
        }
    }
    return found;
}

// Scroll areas that scroll sideways: a page wider than the window.
QStringList sidewaysScrolling(QWidget* root) {
    QStringList found;
    QList<QAbstractScrollArea*> areas = root->findChildren<QAbstractScrollArea*>();
    // As in clippedTexts(), the search for children leaves out the root, which may be a scroll
    // area itself.
    if (auto* self = qobject_cast<QAbstractScrollArea*>(root))
        areas.prepend(self);
    for (QAbstractScrollArea* area : areas) {
        // The range of the scroll bar is tested and not its visibility, so a page that hides its
        // bar but is too wide is still found.
        if (area->isVisible() && area->horizontalScrollBar()->maximum() > 0)
            found << QStringLiteral("%1 scrolls sideways by %2")
                         .arg(area->objectName())
                         .arg(area->horizontalScrollBar()->maximum());
    }
    return found;
}

// Texts of the longest kind a server or a peer may send, without a space to break at.
QString longChinese(const QString& piece) {
    // The piece must have between 1 and 120 characters: the division needs a size above zero, and
    // a longer piece would be repeated zero times. The pieces used here divide 120 evenly; one of
    // 7 would give 17 x 7 = 119 characters.
    return piece.repeated(120 / piece.size()).left(120);
}
QString longLatin() {
    // The piece has 21 characters, six of them 126; cut to 116 and with the ending added, the name
    // is 120 long, like the Chinese texts.
    return QStringLiteral("Quarterly_tax_filing_").repeated(6).left(116) + QStringLiteral(".pdf");
}

// longTexts() waits for exactly two conversations and opens the first, whose id 7 is the one
// serveLongTexts() has messages for. One entry has unread messages and the other none.
QJsonArray longConversations() {
    QJsonArray list;
    list.append(
        QJsonObject{{"id", 7},
                    {"peer_name", longChinese(QStringLiteral("云帆企业服务有限公司"))},
                    {"last_message", longChinese(QStringLiteral("请把营业执照和章程发给我"))},
                    {"unread_count", 3},
                    {"peer_user_id", 27}});
    list.append(QJsonObject{{"id", 8},
                            {"peer_name", QStringLiteral("示例机构")},
                            {"last_message", longLatin()},
                            {"unread_count", 0},
                            {"peer_user_id", 28}});
    return list;
}

// longTexts() waits for exactly three messages, so a change in their number must be made there
// too.
QJsonArray longMessages() {
    QJsonArray list;
    QJsonObject theirs = chatMessage(1, 7, 2, longChinese(QStringLiteral("代理记账每月申报")));
    theirs.insert("sender_name", longChinese(QStringLiteral("机构客服")));
    list.append(theirs);
    list.append(chatMessage(2, 7, 1, longChinese(QStringLiteral("好的请稍等"))));
    QJsonObject file = chatMessage(3, 7, 2);
    file.insert("attachment",
                QJsonObject{{"id", 3}, {"kind", "pdf"}, {"filename", longLatin()}, {"size", 2049}});
    list.append(file);
    return list;
}

// The last argument repeats the number of records and has to follow it. One record is filled with
// Chinese text, the other has a long Latin name as its content.
QJsonObject longQuotes() {
    return quotePage({quoteRecord(1, {{"service_title", longChinese(QStringLiteral("代理记账"))},
                                      {"service_content", longChinese(QStringLiteral("每月做账"))},
                                      {"provider_name", longChinese(QStringLiteral("云帆"))},
                                      {"customer_name", longChinese(QStringLiteral("客户"))}}),
                      quoteRecord(2, {{"service_content", longLatin()}})},
                     2);
}

// One order for each of five statuses, with ids 1 to 5, so that the cards of all of them are laid
// out in one page.
QJsonObject longOrders() {
    QList<QJsonObject> orders;
    int id = 1;
    for (const QString status : {"pending", "accepted", "processing", "completed", "cancelled"}) {
        orders.append(orderRecord(
            id++, status,
            {{"service", QJsonObject{{"title", longChinese(QStringLiteral("商标注册"))},
                                     {"provider_name", longChinese(QStringLiteral("云帆"))},
                                     {"provider_username", "vendor_demo"}}},
             {"agreed_content", longChinese(QStringLiteral("已确认"))}}));
    }
    return orderPage(orders, int(orders.size()));
}

// The first entry is also the item that pagesAndDialogs() opens; its id 1 and its title must agree
// with the detail reply in ScaledApp::start().
QJsonArray somePolicies() {
    QJsonArray list;
    for (int i = 1; i <= 6; ++i)
        list.append(QJsonObject{
            {"id", i},
            {"title",
             QStringLiteral("关于开展2024年度中小企业数字化转型专项资金申报工作的通知%1").arg(i)},
            {"category", QStringLiteral("通知公告")},
            {"region", QStringLiteral("杭州")},
            {"source_name", QStringLiteral("杭州市经济和信息化局")},
            {"published_at", QStringLiteral("2024-05-01T08:00:00")}});
    return list;
}

// The remainder spreads the six services over three providers, two each: 1 and 4 go to inst1, 2
// and 5 to inst2, 3 and 6 to inst0.
QJsonArray someServices() {
    QJsonArray list;
    for (int i = 1; i <= 6; ++i)
        list.append(
            QJsonObject{{"id", i},
                        {"title", QStringLiteral("代理记账与税务申报服务%1").arg(i)},
                        {"category", QStringLiteral("代理记账")},
                        {"description", QStringLiteral("为小微企业提供全年账务处理")},
                        {"provider_username", QStringLiteral("inst%1").arg(i % 3)},
                        {"provider_name", QStringLiteral("杭州财税服务有限公司%1").arg(i % 3)}});
    return list;
}

// The order of the members matters. They are destroyed from the last to the first, so the program
// goes before the launch address, the backend and the platform it was started with.
struct ScaledApp {
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<YorvaneApp> app;

    // Returns false when the backend does not start, the window is not exposed or the program is
    // still booting after 10 seconds. The replies are set before the program exists, because it
    // may ask for them while it boots.
    bool start(QSize size) {
        if (!backend.start())
            return false;
        backend.serveHealth(16);
        backend.on("GET", "/api/services", Reply::json(someServices()));
        backend.on("GET", "/api/content", Reply::json(somePolicies()));
        backend.on("GET", "/api/content/1",
                   Reply::json(QJsonObject{{"id", 1},
                                           {"title", somePolicies()[0].toObject()["title"]},
                                           {"category", "通知公告"},
                                           {"source_name", "杭州市经济和信息化局"},
                                           {"document_number", "杭经信〔2024〕12号"},
                                           {"published_at", "2024-05-01T08:00:00"},
                                           {"summary", "申报对象为本市注册的中小企业。"},
                                           {"url", "https://jxj.hangzhou.gov.cn/1"}}));
        // The address is known only once the backend runs, and it must be in place before the
        // program is created below.
        launch = std::make_unique<LaunchAddress>(backend.baseUrl());
        // As the program starts: the looks (sizes, focus marks) come from the one application
        // style sheet, not from the widgets.
        theme::applyToApplication(appAppearance().color());
        app = std::make_unique<YorvaneApp>();
        app->resize(size);
        app->show();
        return QTest::qWaitForWindowExposed(app.get()) &&
               QTest::qWaitFor([this] { return !state()._booting; }, 10000);
    }
    // Valid only after start() has created the program.
    HomePageState& state() { return *app->homePage()->state(); }
    // Gives null when there is no stack yet, so the tests compare it inside a retried condition.
    QWidget* current() {
        auto* stack = app->homePage()->findChild<QStackedWidget*>();
        return stack ? stack->currentWidget() : nullptr;
    }
    PageFrame* frame() { return app->findChild<PageFrame*>(); }
    // The backend of a customer (or an institution owner) with long texts everywhere.
    void serveLongTexts() {
        backend.on("GET", "/api/conversations", Reply::json(longConversations()));
        backend.on("GET", "/api/conversations/7/messages", Reply::json(longMessages()));
        backend.on("GET", "/api/quotes", Reply::json(longQuotes()));
        backend.on("GET", "/api/orders", Reply::json(longOrders()));
    }
    // Puts the session straight into the state without going through the login page. The views
    // follow later, so a caller waits until the frame is the current page.
    void enterAs(const QString& role) {
        state()._update([this, role] {
            state()._token = QStringLiteral("tok-1");
            state()._user = QJsonObject{{"id", 1},
                                        {"role", role},
                                        {"username", "u1"},
                                        {"is_demo", true},
                                        {"display_name", longChinese(QStringLiteral("演示客户"))}};
        });
    }
    void enter(bool loggedIn) {
        state()._update([this, loggedIn] {
            if (loggedIn) {
                state()._token = QStringLiteral("tok-1");
                state()._user = QJsonObject{{"id", 1}, {"role", "customer"}, {"username", "u1"}};
            } else {
                state()._guestBrowsing = true;
            }
        });
    }
    // Waits for the layouts and the lists to settle.
    void settle() {
        // The first pause lets a load begin: right after a page change the loading flags may still
        // be false, and the wait below would end at once. The second gives the layouts time to
        // take in the data. A load that outlasts the wait does not fail here; the test goes on
        // with what is shown.
        QTest::qWait(300);
        (void)QTest::qWaitFor(
            [this] { return !state()._contentLoading && !state()._servicesLoading; });
        QTest::qWait(200);
    }
};

QDialog* visibleDialog() {
    // Takes the first visible dialog among the top-level windows, so a test should have only one
    // open.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

// Each test that needs the program builds its own ScaledApp, so no page, session or reply carries
// over from one row to the next.
class FrameScalingCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qInfo("display scale %.2f, window %dx%d", scale(), laptopWindow().width(),
              laptopWindow().height());
        // The factor multiplies the screen's own ratio, so this holds only where that ratio is 1.
        // Without it the other tests could pass at a scale they were not meant for.
        QCOMPARE(qApp->devicePixelRatio(), scale());
    }

    // The check itself sees text that does not fit.
    void checkSeesCutText() {
        QWidget holder;
        auto* label = new QLabel(QStringLiteral("服务端地址暂不可用，请稍后重试"), &holder);
        label->setGeometry(0, 0, 40, 30);
        auto* button = new QPushButton(QStringLiteral("继续加载政策"), &holder);
        button->setObjectName(QStringLiteral("cutButton"));
        button->setGeometry(0, 40, 30, 20);
        auto* fits = new QLabel(QStringLiteral("政策"), &holder);
        fits->setGeometry(0, 70, 200, 40);
        holder.resize(300, 200);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        const QStringList problems = clippedTexts(&holder);
        // Exactly two findings show both that cut text is seen and that the roomy third widget
        // raises no false alarm. The label was created first, so the button is at index 1.
        QCOMPARE(problems.size(), 2);
        QVERIFY(problems[1].startsWith(QStringLiteral("cutButton")));
    }

    void loginPage() {
        ScaledApp a;
        QVERIFY(a.start(laptopWindow()));
        QTRY_COMPARE(a.current()->objectName(), QStringLiteral("loginPage"));
        a.settle();
        const QStringList problems = clippedTexts(a.app.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void framePages_data() {
        QTest::addColumn<int>("width"); // 0: the laptop window
        QTest::addColumn<int>("nav");
        QTest::newRow("wide, home") << 0 << 0;
        QTest::newRow("wide, policies") << 0 << 1;
        QTest::newRow("wide, hall") << 0 << 2;
        QTest::newRow("narrow, home") << 600 << 0;
        QTest::newRow("narrow, policies") << 600 << 1;
        QTest::newRow("narrow, hall") << 600 << 2;
    }
    void framePages() {
        QFETCH(int, width);
        QFETCH(int, nav);
        ScaledApp a;
        QSize size = laptopWindow();
        // Only the width is replaced; the narrow rows keep the height of the laptop window.
        if (width > 0)
            size.setWidth(width);
        QVERIFY(a.start(size));
        a.enter(true);
        QTRY_VERIFY(a.frame() && a.current() == a.frame());
        a.state()._selectNav(nav);
        a.settle();
        // Makes sure the row tests the layout it is named after. At 200 % the laptop window is
        // only 960 wide and must still get the wide layout.
        QCOMPARE(a.frame()->isWide(), width == 0);
        const QStringList problems = clippedTexts(a.app.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void pagesAndDialogs_data() {
        QTest::addColumn<QString>("opened");
        QTest::newRow("item page") << "article";
        QTest::newRow("server address dialog") << "settings";
        QTest::newRow("city picker") << "city";
    }
    void pagesAndDialogs() {
        QFETCH(QString, opened);
        ScaledApp a;
        QVERIFY(a.start(laptopWindow()));
        a.enter(true);
        QTRY_VERIFY(a.frame() && a.current() == a.frame());
        a.settle();
        if (opened == "article")
            a.state()._start(a.state()._showArticle(somePolicies()[0].toObject()));
        else if (opened == "settings")
            QVERIFY(click(a.frame()->findChild<QWidget*>("serverSettingsButton")));
        else
            QVERIFY(click(a.frame()->findChild<QWidget*>("cityButton")));
        QDialog* dialog = nullptr;
        // The inner parentheses make the assignment part of the condition, which is tried again
        // until a dialog appears.
        QTRY_VERIFY((dialog = visibleDialog()));
        // settle() watches only the two lists of the main window, so a fixed pause gives the
        // dialog time to fill.
        QTest::qWait(500);
        const QStringList problems = clippedTexts(dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        dialog->reject();
    }

    // Every page with the longest texts, in the wide and the narrow window.
    void longTexts_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("page");
        // The sizes are logical pixels and are not divided by the scale: two sizes and nine pages
        // give 18 rows at each scale. The 700 only picks the name of the row.
        for (const QSize size : {QSize(1280, 720), QSize(600, 900)}) {
            const QString layout = size.width() > 700 ? "wide" : "narrow";
            for (const char* page : {"home", "policies", "hall", "messages", "owner messages",
                                     "chat", "quotes", "transactions", "settings"})
                QTest::newRow(qPrintable(layout + ", " + page)) << size << QString(page);
        }
    }
    void longTexts() {
        QFETCH(QSize, size);
        QFETCH(QString, page);
        ScaledApp a;
        // The long replies are set before the start, so no request of the program can arrive ahead
        // of them.
        a.serveLongTexts();
        QVERIFY(a.start(size));
        a.enterAs(page == "owner messages" ? "provider" : "customer");
        QTRY_VERIFY(a.frame() && a.current() == a.frame());
        // Several pages share one entry of the navigation and are reached by further steps below.
        // A page name missing from this table would get 0 and silently test the home page.
        const QHash<QString, int> nav{{"home", 0},     {"policies", 1},       {"hall", 2},
                                      {"messages", 3}, {"owner messages", 3}, {"chat", 3},
                                      {"quotes", 3},   {"transactions", 4},   {"settings", 4}};
        a.state()._selectNav(nav.value(page));
        QWidget* shown = a.app.get();
        // The list has to arrive before its first conversation can be opened, and the messages
        // before they can be measured.
        if (page == "chat" || page == "quotes") {
            QTRY_COMPARE(a.state()._conversations.size(), 2);
            a.state()._start(a.state()._openConversation(a.state()._conversations[0]));
            QTRY_COMPARE(a.state()._messages.size(), 3);
        }
        if (page == "quotes") {
            QVERIFY(click(a.frame()->findChild<QWidget*>("quotesButton")));
            QDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = visibleDialog()));
            // The dialog is visible before its rows arrive; checked earlier, it would be judged
            // without the long texts.
            QTRY_VERIFY(!dialog->findChildren<QWidget*>("quoteRow").isEmpty());
            shown = dialog;
        }
        if (page == "transactions")
            QTRY_VERIFY(!a.app->findChildren<QWidget*>("orderCard").isEmpty());
        if (page == "settings") {
            QAbstractButton* settings = nullptr;
            QTRY_VERIFY((settings = a.app->findChild<QAbstractButton*>("moduleMenuEntry_1")));
            QVERIFY(click(settings));
        }
        a.settle();
        // A page with a large minimum width would push the window wider instead of cutting its
        // text. The size is compared so that such growth fails the test too.
        QCOMPARE(a.app->size(), size);
        const QStringList problems = clippedTexts(shown) + sidewaysScrolling(shown);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        if (auto* dialog = visibleDialog())
            dialog->reject();
    }

    // The README's pictures come out at the scale: the picture has the device pixels of
    // the window.
    void screenshotAtTheScale() {
        ScaledApp a;
        QVERIFY(a.start(QSize(1280, 720)));
        const QString file = a.platform.dir.filePath(QStringLiteral("frame.png"));
        ScreenshotRequest request;
        request.file = file;
        request.size = QSize(1280, 720);
        request.guest = true;
        scheduleScreenshot(a.app.get(), request);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 15000);
        QImage picture;
        // The file can exist before it is completely written, so loading is tried again until it
        // succeeds.
        QTRY_VERIFY(picture.load(file));
        // The request is in logical pixels and the picture in device pixels: 1280 x 720 becomes
        // 1600 x 900 at 125 % and 1920 x 1080 at 150 %.
        QCOMPARE(picture.size(), QSize(qRound(1280 * scale()), qRound(720 * scale())));
    }
};

// Qt reads the scale factor when the application object is created, so one process can test one
// scale only.
QTEST_MAIN(FrameScalingCheck)
#include "frame_scaling_check.moc"
