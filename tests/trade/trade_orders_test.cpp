// The order list and panel against a loopback backend: filters and the search delay, paging,
// failures, the cards per role and the actions with their notes.
#include "gui_driver.h"
#include "trade/order_card.h"
#include "trade/order_panel.h"
#include "trade/staff_choice_dialog.h"
#include "trade/transactions_view.h"
#include "trade_test_support.h"
#include "ui/control_note_dialog.h"
#include "ui/list_failure_card.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// The caller owns the page and declares it after the fixture, so it is destroyed before the state
// it reads. The cast gives null for a widget of another class, and the next line would then crash
// the test at once. The fixed size of 900 by 1400 gives the tests a known width and a tall
// viewport.
std::unique_ptr<TransactionsView> shownView(HomePageState& state, TransactionsSide side) {
    std::unique_ptr<TransactionsView> view(
        qobject_cast<TransactionsView*>(state._transactionsView(side)));
    view->resize(900, 1400);
    view->show();
    return view;
}

// Looks only through the cards built so far. A long list builds its cards as the user scrolls, so
// null can also mean that the order is listed but its card is not there yet. The tests that use it
// list at most four orders.
OrderCard* cardFor(OrderPanel* panel, int id) {
    for (OrderCard* card : panel->cards()) {
        if (card->order().value("id").toInt() == id)
            return card;
    }
    return nullptr;
}

// A missing widget counts as not shown, so a negative check holds for a button that was never
// created as well as for a hidden one. Visibility is taken relative to the root, so the answer
// does not depend on whether the root itself is on screen.
bool shown(QWidget* root, const char* name) {
    auto* widget = root->findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isVisibleTo(root);
}

// Answers the next note dialog with `note`.
bool answerNote(const QString& note) {
    // The action must have been started before this is called. The wait runs the event loop until
    // a note dialog is open, and false comes back if none opens in time, which fails the caller's
    // QVERIFY instead of dereferencing null.
    ControlNoteDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = openDialog<ControlNoteDialog>()) != nullptr; }))
        return false;
    // The text replaces whatever the edit holds and reaches the dialog exactly as given, spaces
    // included, so the trimming checked in the action test has to happen in the program.
    dialog->findChild<QPlainTextEdit*>("controlNoteEdit")->setPlainText(note);
    return click(dialog->findChild<QPushButton*>("controlNoteSubmit"));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. One application object serves them all, so a test that sets the application's
// style sheet has to clear it again.
class TradeOrdersTest : public QObject {
    Q_OBJECT
private slots:
    // Each card's four steps are in the primary colour up to its status, grey after it, under
    // the program's own style sheet.
    void progressFillsUpToTheStatus() {
        theme::applyToApplication(theme::kCard);
        // QVERIFY and QCOMPARE return from the function when they fail, so a reset written at the
        // end would be skipped. The guard clears the style sheet on every way out, and the
        // following tests start without it.
        const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        const QStringList statuses{"pending", "accepted", "processing", "completed"};
        QList<QJsonObject> orders;
        // The ids run from 1 in the order of the statuses, so an order's id is also the number of
        // steps it should have filled: order 3 is "processing" and has three.
        for (int i = 0; i < statuses.size(); ++i)
            orders.append(orderRecord(i + 1, statuses[i]));
        TradeFixture f;
        f.backend.on("GET", "/api/orders", Reply::json(orderPage(orders, 4)));
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        auto run = start(f.state->_loadOrders());
        QTRY_VERIFY(run->done);
        auto view = shownView(*f.state, TransactionsSide::Customer);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The loop value serves twice, as the id of the order to look up and as the number of
        // steps expected in the primary colour.
        for (int reached = 1; reached <= 4; ++reached) {
            OrderCard* card = cardFor(view->orderPanel(), reached);
            QVERIFY(card);
            QList<QWidget*> bars;
            auto* steps = card->findChild<QWidget*>("orderProgressSteps");
            // The steps' direct children hold both labels and bars, so whatever is not a label is
            // taken as a bar. Searching deeper would also collect widgets nested inside them and
            // upset the count of four.
            for (QWidget* child : steps->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!qobject_cast<QLabel*>(child))
                    bars.append(child);
            QCOMPARE(bars.size(), 4);
            for (int i = 0; i < bars.size(); ++i) {
                // The colour is read from the painted pixels, so it includes the effect of the
                // style sheet. The centre is sampled because edges may be blended with the
                // background. For order 2, bars 0 and 1 must be primary and bars 2 and 3 the field
                // border's grey.
                const QImage image = bars[i]->grab().toImage();
                const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
                QCOMPARE(centre.name(),
                         (i < reached ? theme::kPrimary : theme::kFieldBorder).name());
            }
        }
    }

    // A poll that brings nothing new leaves the list's measure as it was, with orders and
    // without: a list that moves on every poll moves the card scrolled to with it. Each poll
    // shows the loading bars and may hide the empty lines while it runs.
    void aPollThatBringsNothingNewKeepsTheListsHeight() {
        theme::applyToApplication(theme::kCard);
        const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        QList<QJsonObject> orders;
        // Odd ids are pending and even ids processing, so cards of two kinds are in the list. The
        // titles and names of 120 characters are far too long for one line at the width used
        // below, which puts the layout under strain.
        for (int id = 1; id <= 6; ++id)
            orders.append(
                orderRecord(id, id % 2 ? "pending" : "processing",
                            {{"service", QJsonObject{{"title", QString(120, u'长')},
                                                     {"provider_name", QString(120, u'名')}}}}));
        // Each case has a fixture of its own, so the run without orders starts from an empty state
        // and not from the six orders loaded before it.
        for (const bool withOrders : {true, false}) {
            TradeFixture f;
            // Slow enough that each loading state is laid out before its answer comes.
            f.backend.on("GET", "/api/orders",
                         Reply::json(orderPage(withOrders ? orders : QList<QJsonObject>{},
                                               withOrders ? 6 : 0))
                             .after(1000));
            // An open quote keeps the quote block on the page.
            const QJsonObject quote = quoteRecord(1, {{"service_content", QString(120, u'报')}});
            f.backend.on("GET", "/api/quotes", Reply::json(quotePage({quote}, 1)).after(1000));
            QVERIFY(f.begin(Who::Customer));
            // Both loads are started before either is awaited, so their one-second delays overlap.
            // The baseline below needs both lists to be there already, or the first poll would
            // bring something new.
            auto first = start(f.state->_loadOrders());
            auto quotes = start(f.state->_loadQuotes());
            QTRY_VERIFY(first->done && quotes->done);
            auto view = shownView(*f.state, TransactionsSide::Customer);
            // Smaller than the size the helper gives. Once the content is taller than the
            // viewport, a change in its height also changes the scroll bar's maximum, which is
            // what the test records.
            view->resize(600, 700);
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            // The fold button is clicked before the baseline is taken, so the change in height
            // that it causes is not counted against the polls.
            QVERIFY(click(view->findChild<QToolButton*>("quoteFoldButton")));
            // Layout requests are posted events: sending them settles every pass, no waiting.
            const auto settle = [] {
                // Handling one layout request can post another for a parent further up, so the
                // posted requests are sent several times over. The null receiver means those of
                // every object, not just of the view.
                for (int i = 0; i < 6; ++i)
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            };
            settle();
            QList<int> ranges;
            // Connected only after the first settling, so the setup leaves no entries. Comparing
            // heights at the end would miss a list that grows and shrinks back during a poll; here
            // that leaves two entries, one for each move.
            connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, view.get(),
                    [&ranges](int, int maximum) { ranges.append(maximum); });
            const int before = view->widget()->height();
            auto* orderBar = view->findChild<QWidget*>("orderProgress");
            auto* quoteBar = view->findChild<QWidget*>("quoteProgress");
            for (int i = 0; i < 2; ++i) {
                auto poll = start(f.state->_loadOrders());
                auto pollQuotes = start(f.state->_loadQuotes());
                // Both bars have to be seen at the same time, otherwise the poll would not have
                // gone through the loading state under test. The delayed answers leave time for
                // that, and the layout is settled while the bars are still up.
                QTRY_VERIFY(orderBar->isVisible() && quoteBar->isVisible());
                settle();
                // A finished load is not enough, since the bars may be hidden a turn later. The
                // second settling has to lay out the page without them, so that a jump back would
                // be recorded as well.
                QTRY_VERIFY(poll->done && pollQuotes->done && !orderBar->isVisible() &&
                            !quoteBar->isVisible());
                settle();
            }
            // An empty list means that the maximum did not move even for a moment. The height is
            // compared as well because content that fits the viewport keeps the maximum at 0, and
            // a change in it would go unrecorded.
            QCOMPARE(ranges, QList<int>());
            QCOMPARE(view->widget()->height(), before);
        }
    }

    // The tiles show an icon over the count and the label; refresh is an icon that says what
    // it does; the search field carries its magnifier.
    void theHeaderControlsAreIcons() {
        TradeFixture f;
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({orderRecord(1, "pending")}, 1)));
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        auto view = shownView(*f.state, TransactionsSide::Customer);
        OrderPanel* panel = view->orderPanel();
        // The status is the last part of the tile's object name, so a tile that is missing or
        // named otherwise gives null and stops the test at the icon check.
        for (const char* status : {"pending", "accepted", "processing", "completed", "cancelled"}) {
            auto* tile =
                panel->findChild<QToolButton*>(QStringLiteral("orderStatusTile_") + status);
            QVERIFY(!tile->icon().isNull());
            QCOMPARE(tile->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            // The count and the label are joined by a single line break. A label that wrapped by
            // hand would give three parts and make the tile taller than the others.
            QCOMPARE(tile->text().split('\n').size(), 2);
        }
        auto* refresh = panel->findChild<QToolButton*>("orderRefreshButton");
        // A tool button in the icon-only style may still carry a text, which it does not draw.
        // Either way of showing no text is accepted.
        QVERIFY(refresh->text().isEmpty() || refresh->toolButtonStyle() == Qt::ToolButtonIconOnly);
        QVERIFY(!refresh->icon().isNull());
        QCOMPARE(refresh->toolTip(), QStringLiteral("刷新订单"));
        // With no text on the button, a screen reader has just this name to go by, and the tooltip
        // is the only explanation for the mouse.
        QCOMPARE(refresh->accessibleName(), QStringLiteral("刷新订单"));
        int fieldIcons = 0;
        // A line edit with its clear button switched on holds an action of Qt's own under this
        // name. It is left out of the sum, where each other action adds 1, so the result of 1 is
        // the magnifier alone.
        for (QAction* action : panel->findChild<QLineEdit*>("orderSearchField")->actions())
            fieldIcons += action->objectName() != QLatin1String("_q_qlineeditclearaction");
        QCOMPARE(fieldIcons, 1);
    }

    // The period box is one rounded field: its drop-down part draws no frame of its own (a
    // dark edge inside the field's right end).
    void thePeriodBoxDrawsNoStrayBorder() {
        theme::applyToApplication(theme::kCard);
        const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        TradeFixture f;
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({}, 0)));
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        auto view = shownView(*f.state, TransactionsSide::Customer);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto* range = view->orderPanel()->findChild<QComboBox*>("orderRangeCombo");
        const QImage image = range->grab().toImage();
        // Lightness runs from 0 to 255. The margin of 40 lets through the field's own border
        // colour and slight blending: were the border at 220, pixels down to 180 would pass and
        // anything darker would fail.
        const int darkest = theme::kFieldBorder.lightness() - 40;
        // Between the right end's rounded corners, just inside the field's own border.
        for (int x = image.width() - 6; x < image.width() - 1; ++x) {
            // Only the middle third is read, away from the corners. In an image of 120 by 36
            // pixels that is x from 114 to 118 and y from 12 to 23, which leaves out column 119,
            // the outermost one.
            for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
                QVERIFY2(image.pixelColor(x, y).lightness() >= darkest,
                         qPrintable(QStringLiteral("dark pixel at %1,%2").arg(x).arg(y)));
        }
        // The arrow is the line chevron, stroked in the muted text colour, in the drop-down's
        // place at the right end.
        int stroked = 0;
        // These 22 columns end where the strip checked above begins: for a width of 120 they are
        // 92 to 113. The whole height is searched, so the chevron may sit a little higher or
        // lower.
        for (int x = image.width() - 28; x < image.width() - 6; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // The stroke is smoothed, so its pixels seldom have the exact colour. A pixel
                // counts when red and blue are each less than 24 away from the muted text and it
                // is not clearly lighter.
                stroked += qAbs(pixel.red() - theme::kMutedText.red()) < 24 &&
                           qAbs(pixel.blue() - theme::kMutedText.blue()) < 24 &&
                           pixel.lightness() < theme::kMutedText.lightness() + 24;
            }
        }
        // A handful of matching pixels is enough to prove that a stroke is there without fixing
        // its shape. The count is the failure message, so a near miss can be told from a missing
        // arrow.
        QVERIFY2(stroked >= 6, qPrintable(QString::number(stroked)));
    }

    void theControlsFilterAndTheSearchWaitsForTheLastKey() {
        // The request counts below run from the start of the test. No order list is loaded first,
        // so the click on the tile has to send request number 1.
        TradeFixture f;
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({orderRecord(1, "pending")}, 1)));
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        auto view = shownView(*f.state, TransactionsSide::Customer);
        OrderPanel* panel = view->orderPanel();
        // Reads the newest request and needs at least one to exist, so the first use comes after a
        // wait for the count.
        const auto lastQuery = [&] { return f.backend.requestsTo("/api/orders").last().query; };

        QVERIFY(click(panel->findChild<QToolButton*>("orderStatusTile_pending")));
        QTRY_COMPARE(f.backend.countOf("/api/orders"), 1);
        QCOMPARE(lastQuery(), QStringLiteral("status=pending&page=1&page_size=20"));
        // The history filter replaces the status filter instead of joining it: the status is gone
        // from the next query, and its tile has to lose its check mark to match.
        QVERIFY(click(panel->findChild<QPushButton*>("orderHistoryChip")));
        QTRY_COMPARE(f.backend.countOf("/api/orders"), 2);
        QCOMPARE(lastQuery(), QStringLiteral("history=1&page=1&page_size=20"));
        QTRY_VERIFY(!panel->findChild<QToolButton*>("orderStatusTile_pending")->isChecked());

        auto* range = panel->findChild<QComboBox*>("orderRangeCombo");
        // The key press needs the focus on the box. One step down selects the second entry without
        // opening the list, and that change alone must send the request.
        range->setFocus();
        QTest::keyClick(range, Qt::Key_Down); // "近30天"
        QTRY_COMPARE(f.backend.countOf("/api/orders"), 3);
        QCOMPARE(queryValue(lastQuery(), "start_date"),
                 QDate::currentDate().addDays(-30).toString(Qt::ISODate));

        // Four quick keys, one request, sent only after the pause.
        auto* search = panel->findChild<QLineEdit*>("orderSearchField");
        search->setFocus();
        QTest::keyClicks(search, "YV01");
        // Well within the search delay, so a field that sent a request for each key would already
        // have gone past three here.
        QTest::qWait(100);
        QCOMPARE(f.backend.countOf("/api/orders"), 3);
        QTRY_COMPARE(f.backend.countOf("/api/orders"), 4);
        // The fourth request has arrived, and the further half second gives any belated one, such
        // as a timer left over from an earlier key, time to show up in the count.
        QTest::qWait(500);
        QCOMPARE(f.backend.countOf("/api/orders"), 4);
        QCOMPARE(queryValue(lastQuery(), "q"), QStringLiteral("YV01"));
        // The search is added to the filters already set. The history choice made before must
        // still be in the query.
        QCOMPARE(queryValue(lastQuery(), "history"), QStringLiteral("1"));

        // A panel built later starts from the filters of the last load.
        f.state->_orderFilters = {
            {"start_date", QDate::currentDate().addDays(-40).toString(Qt::ISODate)}};
        // A start date 40 days back is not what any press in this test chose. It is older than the
        // 30-day period, so the new panel has to show the next wider one, the quarter, rather than
        // demand an exact match.
        auto again = shownView(*f.state, TransactionsSide::Customer);
        QCOMPARE(again->orderPanel()->findChild<QComboBox*>("orderRangeCombo")->currentText(),
                 QStringLiteral("近3个月"));
        QCOMPARE(again->orderPanel()->choice().range, QStringLiteral("quarter"));

        // "全部" clears everything at once.
        QVERIFY(click(panel->findChild<QPushButton*>("orderAllButton")));
        // The whole query is compared, so a leftover q, history or start_date would show. Emptying
        // the search field must not bring an old filter back either.
        QTRY_COMPARE(lastQuery(), QStringLiteral("page=1&page_size=20"));
        QVERIFY(search->text().isEmpty());
    }

    void pagesAppendAndFailuresSayWhy() {
        TradeFixture f;
        QList<QJsonObject> first;
        for (int id = 1; id <= 20; ++id)
            first.append(orderRecord(id, "pending"));
        // The answer depends on the page asked for. Page 2 repeats order 20, as happens when the
        // list shifts between two loads, and the merge has to skip it by its id.
        f.backend.on("GET", "/api/orders", [&](const RecordedRequest& request) {
            if (queryValue(request.query, "page") == "1")
                return Reply::json(orderPage(first, 22, {{"pending", 22}}));
            return Reply::json(orderPage({orderRecord(20, "pending"), orderRecord(21, "pending"),
                                          orderRecord(22, "cancelled")},
                                         22, {{"pending", 22}}));
        });
        QVERIFY(f.begin(Who::Customer));
        auto load = start(f.state->_loadOrders());
        QTRY_VERIFY(load->done);
        // No new filters are given, and the flag asks for the page after the last one loaded, so
        // this adds to the list instead of replacing it.
        auto more = start(f.state->_loadOrders(std::nullopt, true));
        QTRY_VERIFY(more->done);
        QCOMPARE(queryValue(f.backend.requestsTo("/api/orders").last().query, "page"),
                 QStringLiteral("2"));
        // The two answers hold 20 and 3 orders. With order 20 counted once that makes 22, the same
        // as the server's total; without the check for duplicates it would be 23.
        QCOMPARE(f.state->_orders.size(), 22);
        QCOMPARE(f.state->_ordersPage, 2);
        QCOMPARE(f.state->_ordersTotal, 22);

        auto view = shownView(*f.state, TransactionsSide::Customer);
        OrderPanel* panel = view->orderPanel();
        QCOMPARE(panel->findChild<QLabel*>("orderSummary")->text(),
                 QStringLiteral("全部订单 · 已显示22 / 22笔"));
        // With 22 of 22 loaded there is nothing left to fetch, so the button has to be gone.
        QVERIFY(!shown(panel, "orderLoadMoreButton"));
        // Counts come from the server; a status it left out counts the loaded orders.
        QCOMPARE(panel->findChild<QToolButton*>("orderStatusTile_cancelled")->accessibleName(),
                 QStringLiteral("已取消，1笔"));
        // The server's count wins where it sends one: orders 1 to 21 are the pending ones loaded,
        // yet the tile shows 22. The cancelled tile has no count from the server and falls back to
        // the one loaded order.
        QVERIFY(panel->findChild<QToolButton*>("orderStatusTile_pending")->text().startsWith("22"));
        // The cards come newest first without reordering the loaded list.
        const QList<QJsonObject> loaded = f.state->_orders;
        // The panel sorts a copy. Paging and merging work on the state's own list, so its order
        // must be the same after the cards are built.
        QCOMPARE(panel->cards().first()->order(), ordersNewestFirst(loaded).first());
        QCOMPARE(f.state->_orders, loaded);

        // Registering the path again replaces the earlier answer, so the next load is refused. The
        // text sent with the 403 must reach the user unchanged.
        f.backend.on("GET", "/api/orders",
                     Reply::error(403, QStringLiteral("暂无查看订单的权限。")));
        auto refused = start(f.state->_loadOrders());
        QTRY_VERIFY(refused->done);
        QCOMPARE(f.state->_ordersError,
                 std::optional<QString>(QStringLiteral("暂无查看订单的权限。")));
        auto* failure = panel->findChild<ListFailureCard*>();
        QTRY_VERIFY(failure->isVisible());
        // The orders of the earlier loads are still listed below the failure, so the card has to
        // mark them as out of date.
        QVERIFY(failure->isStale());
        // A dropped connection brings no message from the server, so the state supplies its own
        // text about the network.
        f.backend.on("GET", "/api/orders", Reply::dropped());
        auto lost = start(f.state->_loadOrders());
        QTRY_VERIFY(lost->done);
        QCOMPARE(f.state->_ordersError,
                 std::optional<QString>(QStringLiteral("订单加载失败，请检查网络后重试。")));
        // Neither failure may empty the list: the user keeps the 22 orders loaded before.
        QCOMPARE(f.state->_orders.size(), 22);
    }

    // A count the backend sends that is no whole, non-negative int reads as none; the
    // orders themselves still load.
    void aHostileTotalReadsAsNone_data() {
        // Each row breaks one condition: too large for an int, below zero, not whole, not a
        // number. Converting 1e300 to an int without a check would be undefined behaviour in C++.
        QTest::addColumn<QJsonValue>("total");
        QTest::newRow("huge") << QJsonValue(1e300);
        QTest::newRow("negative") << QJsonValue(-3);
        QTest::newRow("fraction") << QJsonValue(2.5);
        QTest::newRow("text") << QJsonValue(QStringLiteral("many"));
    }
    void aHostileTotalReadsAsNone() {
        QFETCH(QJsonValue, total);
        TradeFixture f;
        // The page is built with a valid total first, then the key is overwritten with the value
        // of the row. The two orders stay well formed, so the total is the only thing wrong.
        QJsonObject page = orderPage({orderRecord(1, "pending"), orderRecord(2, "pending")}, 0);
        page.insert("total", total);
        f.backend.on("GET", "/api/orders", Reply::json(page));
        QVERIFY(f.begin(Who::Customer));
        auto load = start(f.state->_loadOrders());
        QTRY_VERIFY(load->done);
        // A bad count must not be treated as a failed load. The orders are kept and the total
        // becomes 0, even though two orders are listed.
        QVERIFY(!load->error);
        QCOMPARE(f.state->_orders.size(), 2);
        QCOMPARE(f.state->_ordersTotal, 0);
    }

    void aLongListBuildsCardsAsTheUserScrollsAndKeepsThemOnRefresh() {
        TradeFixture f;
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        // The orders are put straight into the state. A poll firing in the middle of the test
        // could replace them with whatever the backend answers.
        s._pollTimer->stop();
        constexpr int kOrders = 300;
        for (int id = 1; id <= kOrders; ++id)
            s._orders.append(orderRecord(id, "pending"));
        // Equal to the number of orders in the list, so no further page is left to load. Cards
        // that appear on scrolling are therefore built from orders already held.
        s._ordersTotal = kOrders;

        auto view = shownView(s, TransactionsSide::Customer);
        OrderPanel* panel = view->orderPanel();
        // The first cards may come on a later turn of the event loop, hence the wait. Only a part
        // of the 300 may be built, or a long list would block the page while it opens.
        QTRY_VERIFY(!panel->cards().isEmpty());
        const int first = int(panel->cards().size());
        QVERIFY(first < kOrders);
        QCOMPARE(panel->cards().first()->order(), panel->filtered().first());
        OrderCard* top = panel->cards().first();
        // The id is remembered because the order's status changes below, after which the stored
        // object would no longer compare equal.
        const qint64 topId = top->order().value("id").toInteger();

        // Scrolling to the end brings further cards, in the list's order.
        QScrollBar* bar = view->verticalScrollBar();
        // The bar has no range before the first layout, and setting its value then would do
        // nothing, so no further cards would be asked for.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(panel->cards().size() > first);
        const QList<QJsonObject> sorted = panel->filtered();
        // Compares each card with its place in the sorted list. The number alone would not show a
        // batch that was added twice or out of order.
        for (int i = 0; i < panel->cards().size(); ++i)
            QCOMPARE(panel->cards()[i]->order(), sorted[i]);

        // A change to one order updates its card in place; the other cards stay (the view is
        // still at the end, so more may have been added meanwhile).
        const int built = int(panel->cards().size());
        OrderCard* second = panel->cards()[1];
        // The change goes through the state's update call so that the panel hears of it. Writing
        // to the list directly would leave the cards as they were.
        s._update([&] {
            for (QJsonObject& order : s._orders) {
                if (order.value("id").toInteger() == topId)
                    order["status"] = "cancelled";
            }
        });
        QTRY_COMPARE(panel->cards().first()->findChild<QLabel*>("orderStatusLabel")->text(),
                     QStringLiteral("已取消"));
        // Pointers are compared, not contents: a panel that threw its cards away and built equal
        // ones would pass a comparison of orders but lose the scroll position and the focus.
        QCOMPARE(panel->cards().first(), top);
        QCOMPARE(panel->cards()[1], second);
        QVERIFY(int(panel->cards().size()) >= built);
    }

    void eachSideSeesItsOwnButtons() {
        TradeFixture f;
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        s._pollTimer->stop();
        // The actor is the one who made the request: 20 is the owner's id below and 10 the
        // customer's. A request is decided by the other side, so the customer answers the delivery
        // and the owner answers the cancellation.
        const QJsonArray delivery{QJsonObject{{"kind", "delivery"},
                                              {"status", "pending"},
                                              {"reason", QStringLiteral("已交付")},
                                              {"actor_id", 20}}};
        const QJsonArray cancel{QJsonObject{{"kind", "cancel"},
                                            {"status", "pending"},
                                            {"reason", QStringLiteral("不需要了")},
                                            {"actor_id", 10}}};
        s._orders = {orderRecord(1, "pending"), orderRecord(2, "accepted", {{"requests", cancel}}),
                     orderRecord(3, "processing", {{"requests", delivery}}),
                     orderRecord(4, "completed", {{"amount_confirmed", false}})};
        s._ordersTotal = 4;

        // An empty main text means that the card must show no main button at all.
        struct Expect {
            int id;
            QString main;
            bool requestCancel;
            bool decide;
        };
        // Builds a new page for the side, so nothing is carried over from the role checked before.
        // Assigning and reporting do not depend on the status, which is why they are given once
        // for all cards of a side.
        const auto check = [&](TransactionsSide side, QList<Expect> expected, bool assign,
                               bool report) {
            auto view = shownView(s, side);
            for (const Expect& e : expected) {
                OrderCard* card = cardFor(view->orderPanel(), e.id);
                QVERIFY(card);
                // A hidden button may still hold the text of an earlier state, so its text is read
                // only while it is shown.
                const bool hasMain = shown(card, "orderMainAction");
                QCOMPARE(hasMain ? card->findChild<QPushButton*>("orderMainAction")->text()
                                 : QString(),
                         e.main);
                QCOMPARE(shown(card, "orderRequestCancelButton"), e.requestCancel);
                QCOMPARE(shown(card, "orderDecideAcceptButton"), e.decide);
                QCOMPARE(shown(card, "orderAssignButton"), assign);
                QCOMPARE(shown(card, "orderReportButton"), report);
            }
        };
        logIn(s, Who::Customer, 10);
        // The customer cancels a pending order directly. Once it is accepted or in progress a
        // cancellation has to be requested, and a completed order offers neither. Just order 3 has
        // a request by the other side to decide.
        check(TransactionsSide::Customer,
              {{1, QStringLiteral("取消订单"), false, false},
               {2, {}, true, false},
               {3, {}, true, true},
               {4, {}, false, false}},
              false, true);
        logIn(s, Who::Owner, 20);
        // The owner's main action follows the status: accept, start, submit. Order 2 carries the
        // customer's cancellation, so the decision is the owner's there, while the delivery on
        // order 3 is the owner's own.
        check(TransactionsSide::Institution,
              {{1, QStringLiteral("接单"), false, false},
               {2, QStringLiteral("开始服务"), true, true},
               {3, QStringLiteral("提交交付"), true, false},
               {4, {}, false, false}},
              true, true);
        logIn(s, Who::Staff, 30);
        // Staff may look at the orders but get none of the buttons, not even for assigning or
        // reporting.
        check(TransactionsSide::Staff,
              {{1, {}, false, false}, {2, {}, false, false}, {3, {}, false, false}}, false, false);

        auto view = shownView(s, TransactionsSide::Customer);
        OrderCard* unconfirmed = cardFor(view->orderPanel(), 4);
        // With the amount not confirmed, the place of the amount says that the basis is missing.
        // The recorded ¥100.00 moves to a detail line that names it as unconfirmed, so it cannot
        // be mistaken for an agreed price.
        QCOMPARE(unconfirmed->findChild<QLabel*>("orderAmount")->text(),
                 QStringLiteral("金额确认依据未记录"));
        bool noted = false;
        // The detail lines share one object name, so all of them are searched and their order does
        // not matter.
        for (QLabel* line : unconfirmed->findChildren<QLabel*>("orderDetailLine"))
            noted = noted ||
                    line->text() == QStringLiteral("原订单金额记录：¥100.00（未记录双方确认依据）");
        QVERIFY(noted);
        QVERIFY(shown(unconfirmed, "orderProgressSteps"));
        // The steps tell the progress by colour alone, so the accessible name has to put the
        // status into words.
        QCOMPARE(unconfirmed->findChild<QWidget*>("orderProgressSteps")->accessibleName(),
                 QStringLiteral("当前交易进度：已完成"));
    }

    // A request the poll brings shows its buttons with it: added to a shown card they would
    // appear only a turn later, and the card would grow again under a button already placed.
    void aRequestThatArrivesShowsItsButtonsAtOnce() {
        // The card is used alone, without a panel or state. User 10 may act and is not the actor
        // of the delivery below, and a decision handler is set, so the card has what it needs to
        // offer the buttons.
        OrderCard::Context context;
        context.canAct = true;
        context.currentUserId = 10;
        context.onDecide = [](const QJsonObject&, bool) {};
        OrderCard card;
        card.resize(600, 300);
        card.setOrder(orderRecord(3, "processing"), context);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QJsonArray delivery{QJsonObject{{"kind", "delivery"},
                                              {"status", "pending"},
                                              {"reason", QStringLiteral("已交付")},
                                              {"actor_id", 20}}};
        // The card is already on screen when the request arrives. No event is processed between
        // this call and the visibility checks, and no wait may be added there, since it would hide
        // the delay the test looks for.
        card.setOrder(orderRecord(3, "processing", {{"requests", delivery}}), context);
        auto* accept = card.findChild<QPushButton*>("orderDecideAcceptButton");
        QVERIFY(accept);
        QVERIFY(accept->isVisible());
        QVERIFY(card.findChild<QWidget*>("orderRequestBlock")->isVisible());
        // The card asks for the room of the block in the same pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The button's lower edge is taken in the card's coordinates. If it starts at 250 and is
        // 30 high, the card must ask for at least 280, or the button would be cut off.
        QVERIFY(card.sizeHint().height() >= accept->mapTo(&card, QPoint(0, accept->height())).y());
    }

    void actionsSendTheirNotes() {
        TradeFixture f;
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({}, 0)));
        // These answers are empty because the test looks at what is sent, not at what comes back.
        for (const char* path :
             {"/api/orders/1/transition", "/api/orders/2/request", "/api/orders/2/decision",
              "/api/reports", "/api/provider/assignments"})
            f.backend.on("POST", path, Reply::json(QJsonObject{}));
        // The active flag comes as a number for two of the staff and as a boolean for the third.
        // Both 1 and true have to count as active, and 0 leaves the person out of the choice.
        f.backend.on("GET", "/api/provider/staff",
                     Reply::json(QJsonObject{
                         {"items", QJsonArray{QJsonObject{{"id", 31},
                                                          {"display_name", QStringLiteral("小林")},
                                                          {"active", 1}},
                                              QJsonObject{{"id", 32},
                                                          {"display_name", QStringLiteral("小王")},
                                                          {"active", 0}},
                                              QJsonObject{{"id", 33},
                                                          {"display_name", QStringLiteral("小李")},
                                                          {"active", true}}}}}));
        QVERIFY(f.begin(Who::Customer));
        HomePageState& s = *f.state;
        // Reads the newest request to the path and needs one to exist, so it is called after the
        // action has finished.
        const auto body = [&](const char* path) {
            return f.backend.requestsTo(QLatin1String(path)).last().json();
        };

        // A pending order is cancelled at once through the transition path. The spaces around the
        // note are there on purpose: the body must hold the trimmed text.
        auto cancelPending = start(s._changeOrder(orderRecord(1, "pending"), "cancelled"));
        QVERIFY(answerNote(QStringLiteral("  下错了 ")));
        QTRY_VERIFY(cancelPending->done);
        QCOMPARE(body("/api/orders/1/transition"),
                 (QJsonObject{{"status", "cancelled"}, {"note", QStringLiteral("下错了")}}));

        // The same call for an accepted order goes to another path: it asks the other side to
        // agree to the cancellation, and the list of attachments is sent even when it is empty.
        auto cancelAccepted = start(s._changeOrder(orderRecord(2, "accepted"), "cancelled"));
        QVERIFY(answerNote(QStringLiteral("不再需要")));
        QTRY_VERIFY(cancelAccepted->done);
        QCOMPARE(body("/api/orders/2/request"), (QJsonObject{{"kind", "cancel"},
                                                             {"note", QStringLiteral("不再需要")},
                                                             {"attachment_ids", QJsonArray()}}));

        // The false stands for a refusal and is sent as "reject" with the reason from the dialog.
        auto reject = start(s._decideOrder(orderRecord(2, "processing"), false));
        QVERIFY(answerNote(QStringLiteral("材料不全")));
        QTRY_VERIFY(reject->done);
        QCOMPARE(body("/api/orders/2/decision"),
                 (QJsonObject{{"action", "reject"}, {"note", QStringLiteral("材料不全")}}));

        auto report = start(s._reportOrder(orderRecord(2, "processing")));
        QVERIFY(answerNote(QStringLiteral("未按约定交付")));
        QTRY_VERIFY(report->done);
        // The customer reports the other party of the order, so the reported user is 20 and not
        // the one logged in.
        QCOMPARE(body("/api/reports").value("reported_user_id").toInt(), 20);
        QCOMPARE(body("/api/reports").value("order_id").toInt(), 2);
        // Taken after the finished actions, so any loads they caused are already counted and the
        // cancelled dialog below can be held to adding none.
        const int loadsBefore = f.backend.countOf("/api/orders");

        // A cancelled note dialog sends nothing.
        auto dropped = start(s._changeOrder(orderRecord(1, "pending"), "cancelled"));
        ControlNoteDialog* note = nullptr;
        QTRY_VERIFY((note = openDialog<ControlNoteDialog>()));
        QVERIFY(click(note->findChild<QPushButton*>("controlNoteCancel")));
        QTRY_VERIFY(dropped->done);
        // The one request is the cancellation sent at the start of the test. The action must still
        // end when the dialog is cancelled, or the wait above would time out.
        QCOMPARE(f.backend.countOf("/api/orders/1/transition"), 1);
        QCOMPARE(f.backend.countOf("/api/orders"), loadsBefore);

        // The owner accepts without a note, and hands an order back from its staff.
        logIn(s, Who::Owner, 20);
        auto accept = start(s._changeOrder(orderRecord(1, "pending"), "accepted"));
        QTRY_VERIFY(accept->done);
        // Accepting needs no reason, so no dialog may be open, and the body has no note key at all
        // rather than an empty one.
        QVERIFY(!openDialog<ControlNoteDialog>());
        QCOMPARE(body("/api/orders/1/transition"), (QJsonObject{{"status", "accepted"}}));
        auto assign = start(s._assignStaff("order", 2));
        StaffChoiceDialog* choice = nullptr;
        QTRY_VERIFY((choice = openDialog<StaffChoiceDialog>()));
        QStringList offered;
        for (QPushButton* option : choice->findChildren<QPushButton*>("staffOption"))
            offered << option->text();
        // Person 32 is inactive and missing here. The other two keep the order in which the server
        // sent them.
        QCOMPARE(offered, (QStringList{QStringLiteral("小林"), QStringLiteral("小李")}));
        QVERIFY(click(choice->findChild<QPushButton*>("staffRevokeOption")));
        QTRY_VERIFY(assign->done);
        // Taking the order back from its staff uses the same path as assigning it, with 0 in place
        // of a staff id.
        QCOMPARE(body("/api/provider/assignments"),
                 (QJsonObject{{"kind", "order"}, {"object_id", 2}, {"staff_id", 0}}));
    }

    // Ids beyond 32 bits reach the server whole.
    void theConversationListHandsAConversationToStaff_data() {
        QTest::addColumn<qint64>("id");
        QTest::newRow("small id") << qint64(3);
        // The value is 1099511627779. Its lower 32 bits are 3, so an id cut to an int anywhere on
        // the way would arrive as that of the other row and fail the comparison.
        QTest::newRow("64-bit id") << (qint64(1) << 40) + 3;
    }
    void theConversationListHandsAConversationToStaff() {
        QFETCH(qint64, id);
        TradeFixture f;
        f.backend.on("GET", "/api/provider/staff",
                     Reply::json(QJsonObject{
                         {"items", QJsonArray{QJsonObject{{"id", 31},
                                                          {"display_name", QStringLiteral("小林")},
                                                          {"active", 1}}}}}));
        f.backend.on("POST", "/api/provider/assignments", Reply::json(QJsonObject{}));
        f.backend.on("GET", "/api/conversations",
                     Reply::json(QJsonArray{QJsonObject{{"id", id},
                                                        {"peer_name", QStringLiteral("演示客户")},
                                                        {"peer_user_id", 10},
                                                        {"unread_count", 0}}}));
        QVERIFY(f.begin(Who::Owner, 20));
        // The conversations are loaded first, so the page has a row for the button to sit in when
        // it is built.
        auto loaded = start(f.state->_loadConversations());
        QTRY_VERIFY(loaded->done);
        std::unique_ptr<QWidget> page(f.state->_conversationsPage());
        page->resize(800, 600);
        page->show();
        QToolButton* assign = nullptr;
        // The condition covers both steps, since the button may be created before it is laid out
        // and shown, and a click needs it visible.
        QTRY_VERIFY((assign = page->findChild<QToolButton*>("assignStaffButton")) &&
                    assign->isVisible());
        QVERIFY(click(assign));
        StaffChoiceDialog* choice = nullptr;
        QTRY_VERIFY((choice = openDialog<StaffChoiceDialog>()));
        QVERIFY(click(choice->findChild<QPushButton*>("staffOption")));
        QTRY_COMPARE(f.backend.countOf("/api/provider/assignments"), 1);
        // The conversation's id must come back exactly as the list delivered it, together with the
        // id of the one person offered.
        QCOMPARE(f.backend.requestsTo("/api/provider/assignments").first().json(),
                 (QJsonObject{{"kind", "conversation"}, {"object_id", id}, {"staff_id", 31}}));
    }
};

// Supplies a main with an application object for the widgets. The include after it is needed
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TradeOrdersTest)
#include "trade_orders_test.moc"
