// The quote list against a loopback backend: paging, stale answers, the poll, the panel's
// rows per role, and the confirmation and editor dialogs.
#include "gui_driver.h"
#include "trade/quote_confirm_dialog.h"
#include "trade/quote_editor_dialog.h"
#include "trade/quote_panel.h"
#include "trade/quote_row.h"
#include "trade_test_support.h"
#include "ui/elided_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// Both ends are included, so 19 to 25 gives seven quotes, and a start beyond the end gives an
// empty list. The extra fields go into each quote alike.
QList<QJsonObject> numbered(int from, int to, QJsonObject extra = {}) {
    QList<QJsonObject> quotes;
    for (int id = from; id <= to; ++id)
        quotes.append(quoteRecord(id, extra));
    return quotes;
}

QPushButton* rowButton(QuoteRow* row, const char* name) {
    return row->findChild<QPushButton*>(QLatin1String(name));
}

// Accepts null, so a button that a role never gets may be either missing or hidden. Relative
// visibility is used because the host widgets in these tests are not put on screen.
bool shownIn(QWidget* widget, QWidget* root) {
    return widget && widget->isVisibleTo(root);
}

} // namespace

class TradeQuotesTest : public QObject {
    Q_OBJECT
private slots:
    void loadingMoreAppendsOnlyNewQuotesUntilTheTotal() {
        TradeFixture f;
        f.backend.on("GET", "/api/quotes", [](const RecordedRequest& request) {
            // The offset decides the page: 0 brings quotes 1 to 20, anything else 19 to 25. Of
            // those seven, two are known already, so 20 and 5 make the total of 25.
            const int offset = queryValue(request.query, "offset").toInt();
            // The second page overlaps the first by two quotes.
            return Reply::json(offset == 0 ? quotePage(numbered(1, 20), 25)
                                           : quotePage(numbered(19, 25), 25));
        });
        QVERIFY(f.begin(Who::Customer));
        // The active conversation goes into the query of each load, so it has to be set before the
        // first one.
        f.state->_activeConversation = QJsonObject{{"id", 3}, {"peer_user_id", 20}};
        auto first = start(f.state->_loadQuotes());
        QTRY_VERIFY(first->done);
        QCOMPARE(f.state->_quotes.size(), 20);
        QVERIFY(f.state->_quotesHasMore);
        auto more = start(f.state->_loadQuotes(true));
        QTRY_VERIFY(more->done);
        const QList<RecordedRequest> sent = f.backend.requestsTo("/api/quotes");
        QCOMPARE(sent[0].query, QStringLiteral("limit=20&offset=0&conversation_id=3"));
        // The next offset is the number of quotes already loaded, not a page number.
        QCOMPARE(sent[1].query, QStringLiteral("limit=20&offset=20&conversation_id=3"));
        QCOMPARE(f.state->_quotes.size(), 25);
        QCOMPARE(f.state->_quotes.last()["id"].toInt(), 25);
        QVERIFY(!f.state->_quotesHasMore);
        // The revision rises by one for each load that changes the list, so two loads give 2.
        QCOMPARE(f.state->_quotesRevision->value(), 2);

        // The poll leaves the two pages alone instead of cutting them back to the first.
        f.state->_navIndex = 4;
        // The poll asks for the orders as well, and that request needs an answer too for the poll
        // to finish.
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({}, 0)));
        auto poll = start(f.state->_poll());
        QTRY_VERIFY(poll->done);
        QCOMPARE(f.backend.countOf("/api/quotes"), 2);
        QCOMPARE(f.state->_quotes.size(), 25);
    }

    void anAnswerForAnotherConversationIsDroppedButEndsTheLoading() {
        TradeFixture f;
        // The delay leaves time to switch the conversation while the request is still on its way.
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage(numbered(1, 2), 2)).after(300));
        QVERIFY(f.begin(Who::Customer));
        f.state->_activeConversation = QJsonObject{{"id", 3}};
        auto load = start(f.state->_loadQuotes());
        // The load has to be under way for conversation 3 before the switch. Otherwise the request
        // could be made for conversation 4, and its answer would rightly be kept.
        QTRY_VERIFY(f.state->_quotesLoading);
        f.state->_activeConversation = QJsonObject{{"id", 4}};
        QTRY_VERIFY(load->done);
        QVERIFY(f.state->_quotes.isEmpty());
        // Dropping the quotes must not skip the end of the load: a flag left set would show the
        // list as loading for good.
        QVERIFY(!f.state->_quotesLoading);

        // A failed load keeps the listed quotes under its message.
        f.state->_quotes = numbered(7, 7);
        f.backend.on("GET", "/api/quotes", Reply::error(500, QStringLiteral("坏了")));
        auto failed = start(f.state->_loadQuotes());
        QTRY_VERIFY(failed->done);
        // For a 500 the state shows its own text and not the one the server sent. Quote 7, put
        // into the list by hand, has to survive the failure.
        QCOMPARE(f.state->_quotesError,
                 std::optional<QString>(QStringLiteral("报价读取失败，请重试。")));
        QCOMPARE(f.state->_quotes.size(), 1);
    }

    void eachRoleGetsItsOwnActions() {
        TradeFixture f;
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        s._activeConversation = QJsonObject{{"id", 3}, {"peer_user_id", 10}};
        // One quote for each state: confirmed by the customer alone, expired, withdrawn with a
        // reason, already ordered, and confirmed by both. Rows keep this order, so rows[0] is
        // quote 1 and rows[4] is quote 5.
        s._quotes = {
            quoteRecord(1, {{"customer_confirmed_at", "2026-01-01T10:00:00+08:00"}}),
            quoteRecord(2, {{"unavailable", true}}),
            quoteRecord(3, {{"unavailable", true},
                            {"withdrawn_at", "2026-01-02"},
                            {"withdrawal_reason", QStringLiteral("客户改选")}}),
            quoteRecord(4, {{"order_id", 7}}),
            quoteRecord(5, {{"both_confirmed", true},
                            {"customer_confirmed_at", "x"},
                            {"provider_confirmed_at", "y"}}),
        };

        // Customer: own confirmation done on 1, ordering only where both confirmed.
        logIn(s, Who::Customer);
        QWidget host;
        // The panel is a child of the host, which deletes it, so the test must not delete it
        // itself.
        auto* panel = qobject_cast<QuotePanel*>(s._quoteWidget(&host, true));
        QVERIFY(panel);
        QList<QuoteRow*> rows = panel->rows();
        QCOMPARE(rows.size(), 5);
        QVERIFY(!rowButton(rows[0], "quoteConfirmButton")->isEnabled());
        QVERIFY(!rowButton(rows[0], "quotePlaceOrderButton")->isEnabled());
        QVERIFY(rowButton(rows[4], "quotePlaceOrderButton")->isEnabled());
        QVERIFY(!rowButton(rows[1], "quoteConfirmButton")->isEnabled());
        // Quotes 2 and 3 are both unavailable. The text depends on whether there is a withdrawal
        // date: without one the quote has expired, with one the reason is shown.
        QCOMPARE(rows[1]->findChild<QLabel*>("quoteUnavailable")->text(),
                 QStringLiteral("有效期已到，须重新报价"));
        QCOMPARE(rows[2]->findChild<QLabel*>("quoteUnavailable")->text(),
                 QStringLiteral("已撤回：客户改选"));
        QVERIFY(!shownIn(rowButton(rows[0], "quoteEditButton"), rows[0]));
        QVERIFY(!shownIn(panel->findChild<QPushButton*>("quoteCreateButton"), panel));
        // An ordered quote has nothing left to confirm, so the button goes away instead of being
        // greyed out, and the order's number is shown in the row.
        QVERIFY(!shownIn(rowButton(rows[3], "quoteConfirmButton"), rows[3]));
        QCOMPARE(rows[3]->findChild<QLabel*>("quoteOrderedText")->text(),
                 QStringLiteral("已生成订单 #7"));
        QCOMPARE(rows[0]->findChild<QLabel*>("customerConfirmChip")->text(),
                 QStringLiteral("客户已确认"));
        QCOMPARE(rows[0]->findChild<QLabel*>("providerConfirmChip")->text(),
                 QStringLiteral("机构待确认"));

        // Owner: may still confirm 1, revises and withdraws an expired quote, not a withdrawn one.
        logIn(s, Who::Owner, 20);
        // The change of login reaches the panel on a later turn. Waiting for the create button
        // proves that the refresh has run before the rows are read.
        QTRY_VERIFY(shownIn(panel->findChild<QPushButton*>("quoteCreateButton"), panel));
        // Fetched again, since a refresh may have put other row widgets in place of those
        // collected for the customer.
        rows = panel->rows();
        QVERIFY(rowButton(rows[0], "quoteConfirmButton")->isEnabled());
        QVERIFY(!shownIn(rowButton(rows[0], "quotePlaceOrderButton"), rows[0]));
        QVERIFY(shownIn(rowButton(rows[1], "quoteEditButton"), rows[1]));
        QVERIFY(shownIn(rowButton(rows[1], "quoteWithdrawButton"), rows[1]));
        QVERIFY(!shownIn(rowButton(rows[2], "quoteEditButton"), rows[2]));
        QVERIFY(!shownIn(rowButton(rows[2], "quoteWithdrawButton"), rows[2]));

        // Staff: the rows and their history, nothing to act on.
        logIn(s, Who::Staff, 30);
        QTRY_VERIFY(!shownIn(panel->findChild<QPushButton*>("quoteCreateButton"), panel));
        // The history button has to stay for each of the five quotes, while the four actions must
        // be hidden or absent. The button's name is the failure message.
        for (QuoteRow* row : panel->rows()) {
            QVERIFY(shownIn(rowButton(row, "quoteHistoryButton"), row));
            for (const char* name : {"quoteConfirmButton", "quoteEditButton",
                                     "quotePlaceOrderButton", "quoteWithdrawButton"})
                QVERIFY2(!shownIn(rowButton(row, name), row), name);
        }
    }

    void withoutAConversationOrderedQuotesHideTheBlockUnlessMoreCanLoad() {
        TradeFixture f;
        QVERIFY(f.begin(Who::Customer));
        HomePageState& s = *f.state;
        // All three quotes already belong to an order, and without a conversation such quotes are
        // not listed, so the block has nothing to show.
        s._quotes = numbered(1, 3, {{"order_id", 9}});
        QWidget host;
        QWidget* panel = s._quoteWidget(&host, true);
        QVERIFY(panel->isHidden());
        // The field is set directly, which the panel cannot notice by itself, so a refresh has to
        // be scheduled. The rows stay empty afterwards: the block comes back only to offer the
        // button for loading more.
        s._quotesHasMore = true;
        s._scheduleRefresh();
        QTRY_VERIFY(!panel->isHidden());
        QVERIFY(shownIn(panel->findChild<QPushButton*>("quoteLoadMoreButton"), panel));
        QVERIFY(qobject_cast<QuotePanel*>(panel)->rows().isEmpty());
    }

    // A long content, with or without spaces, takes at most two lines ending in an ellipsis
    // and never widens the row; the tooltip has all of it.
    void quoteContentTakesAtMostTwoLines() {
        for (const QString& content :
             {QString(120, QChar(0x8D26)), QString(120, QLatin1Char('x'))}) {
            QuoteRow row;
            row.setQuote(quoteRecord(1, {{"service_content", content}}), {});
            // No layout holds the row, so the test has to work out the height that belongs to a
            // width of 420 itself.
            row.resize(420, row.heightForWidth(420));
            row.show();
            QVERIFY(QTest::qWaitForWindowExposed(&row));
            // If the full text counted towards the minimum width, 120 characters would force the
            // row, and the panel with it, to grow beyond 420.
            QVERIFY(row.minimumSizeHint().width() < 420);
            auto* shown = row.findChild<ElidedLabel*>("quoteContent");
            QVERIFY(shown);
            QCOMPARE(shown->toolTip(), content);
            const QStringList lines = shown->shownLines(shown->width());
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines.last().endsWith(QChar(0x2026)));
            // Measured with the label's own font, so a line that is cut off at the edge fails even
            // if the number of lines is right.
            for (const QString& line : lines)
                QVERIFY(shown->fontMetrics().horizontalAdvance(line) <= shown->width());
        }
    }

    // The panel is built inside its page or dialog: it never shows as a window of its own,
    // not even for a moment.
    void thePanelNeverShowsAsAWindow() {
        struct WindowShows : QObject {
            QStringList shown;
            bool eventFilter(QObject* object, QEvent* event) override {
                // Filters on the application see the events of every object, so the type is
                // checked before the cast. A widget with no parent counts as a window, and showing
                // it even briefly leaves its class name in the list.
                if (event->type() == QEvent::Show && object->isWidgetType() &&
                    static_cast<QWidget*>(object)->isWindow())
                    shown << QString::fromLatin1(object->metaObject()->className());
                // Returning false passes the event on, so watching does not change what happens.
                return false;
            }
        } windows;
        TradeFixture f;
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({quoteRecord(1)}, 1)));
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        HomePageState& s = *f.state;
        s._quotes = {quoteRecord(1)};
        s._activeConversation = QJsonObject{{"id", 3}, {"peer_user_id", 10}};
        // Installed after the fixture has started, so windows shown during the setup are not
        // recorded. The page built next is never shown by the test itself.
        qApp->installEventFilter(&windows);
        std::unique_ptr<QWidget> view(s._transactionsView(TransactionsSide::Customer));
        auto sheet = start(s._showQuotesSheet());
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<QDialog>()));
        QTRY_VERIFY(!dialog->findChild<QuotePanel*>()->rows().isEmpty());
        dialog->reject();
        QTRY_VERIFY(sheet->done);
        qApp->removeEventFilter(&windows);
        // The dialog is the one window expected, and once. A panel created without a parent and
        // shown before being placed would add its own class name.
        QCOMPARE(windows.shown, QStringList{"yvn::QuotesSheetDialog"});
    }

    void aConfirmationOfAStaleRevisionShowsTheRefusalInTheDialog() {
        TradeFixture f;
        int confirms = 0;
        f.backend.on("POST", "/api/quotes/1/confirm", [&](const RecordedRequest& request) {
            ++confirms;
            // The quote confirmed below is not at revision 2, so the dialog's request is refused
            // with a 409, as when the institution has changed the quote in the meantime.
            if (request.json().value("revision").toInt() != 2)
                return Reply::error(
                    409, QStringLiteral("报价已修改为新版本，请核对最新内容和金额后再确认。"));
            return Reply::json(QJsonObject{});
        });
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        auto run = start(f.state->_confirmQuote(quoteRecord(1)));
        QuoteConfirmDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<QuoteConfirmDialog>()));
        auto* submit = dialog->findChild<QPushButton*>("quoteConfirmSubmitButton");
        // The box has to be ticked first, so that nobody confirms an amount with a single click.
        QVERIFY(!submit->isEnabled());
        QVERIFY(click(dialog->findChild<QCheckBox*>("quoteAgreeCheck")));
        QVERIFY(submit->isEnabled());
        QVERIFY(click(submit));
        auto* error = dialog->findChild<QLabel*>("quoteConfirmError");
        QTRY_VERIFY(error->isVisible());
        QVERIFY(error->text().startsWith(QStringLiteral("报价已修改为新版本")));
        QVERIFY(dialog->isVisible());
        // The button is usable again after the refusal, and the count of 1 shows that the dialog
        // did not repeat the request by itself.
        QTRY_VERIFY(submit->isEnabled());
        QCOMPARE(confirms, 1);
        QVERIFY(click(dialog->findChild<QPushButton*>("quoteConfirmCancelButton")));
        QTRY_VERIFY(run->done);
        // Nothing was confirmed, so closing the dialog must not reload the quotes.
        QCOMPARE(f.backend.countOf("/api/quotes"), 0);
    }

    void theEditorKeepsTheServiceOfARevisionAndShowsRefusals() {
        TradeFixture f;
        // Just service B passes both conditions: A is still under review, and C has the number 1
        // where a boolean is required.
        f.backend.on(
            "GET", "/api/provider/services",
            Reply::json(QJsonArray{
                QJsonObject{
                    {"id", 4}, {"title", "A"}, {"active", true}, {"review_status", "pending"}},
                QJsonObject{{"id", 5},
                            {"title", "B"},
                            {"description", "B说明"},
                            {"active", true},
                            {"review_status", "approved"}},
                QJsonObject{
                    {"id", 6}, {"title", "C"}, {"active", 1}, {"review_status", "approved"}}}));
        // The services load with the institution's profile; both must answer.
        f.backend.on("GET", "/api/provider/profile", Reply::json(QJsonObject{}));
        f.backend.on("POST", "/api/quotes/1/revise",
                     Reply::error(400, QStringLiteral("请选择报价有效期。")));
        QVERIFY(f.begin(Who::Owner, 20));
        f.state->_activeConversation = QJsonObject{{"id", 3}, {"peer_user_id", 10}};
        // The expiry date is null, so the editor opens without one. It must let that through and
        // leave the refusal to the server.
        auto run = start(f.state->_editQuote(quoteRecord(1, {{"expires_at", QJsonValue()}})));
        QuoteEditorDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<QuoteEditorDialog>()));
        auto* services = dialog->findChild<QComboBox*>("quoteServiceCombo");
        QCOMPARE(services->count(), 1); // only listed (boolean true) and approved
        // A revision stays with the service of the quote, so the box shows it but cannot be
        // changed.
        QVERIFY(!services->isEnabled());
        QVERIFY(click(dialog->findChild<QPushButton*>("quoteSaveButton")));
        auto* error = dialog->findChild<QLabel*>("quoteEditorError");
        // The dialog stays open with the server's own message, so the user can correct the entry
        // without typing it all again.
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("请选择报价有效期。"));
        // The customer and the conversation come from the active conversation, where the peer is
        // user 10. The revision sent is the one that was edited, which lets the server notice a
        // quote changed in between.
        const QJsonObject body = f.backend.requestsTo("/api/quotes/1/revise").first().json();
        QCOMPARE(body.value("expires_at").toString(), QString());
        QCOMPARE(body.value("service_id").toInt(), 5);
        QCOMPARE(body.value("customer_id").toInt(), 10);
        QCOMPARE(body.value("conversation_id").toInt(), 3);
        QCOMPARE(body.value("revision").toInt(), 1);
        QVERIFY(click(dialog->findChild<QPushButton*>("quoteEditorCancelButton")));
        QTRY_VERIFY(run->done);
    }
};

QTEST_MAIN(TradeQuotesTest)
#include "trade_quotes_test.moc"
