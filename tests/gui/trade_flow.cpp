// An institution and a customer, each in their own window against the development backend:
// the institution quotes in their conversation and confirms, the customer confirms and
// orders (pressing twice), the institution accepts, starts and delivers, and the customer
// accepts the delivery. Each side sees the other's steps through the poll.
#include "gui_driver.h"
#include "local_dev_server.h"
#include "pdf_text.h"
#include "platform/platform.h"
#include "scripted_file_dialogs.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"
#include "trade/order_card.h"
#include "trade/order_panel.h"
#include "trade/quote_confirm_dialog.h"
#include "trade/quote_editor_dialog.h"
#include "trade/quote_panel.h"
#include "trade/quote_row.h"
#include "trade/quotes_sheet_dialog.h"
#include "trade/transactions_view.h"
#include "trade/valid_until_dialog.h"
#include "ui/control_note_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// The amount also marks this flow's quote: ourRow compares it as text with the row's "amount". The
// editor must therefore be given, and the backend return, exactly "5200.50"; "5200.5" would not
// match.
const QString kAmount = QStringLiteral("5200.50");

// Searches the top-level windows of the whole program, so with two YorvaneApp windows open it does
// not tell whose dialog it found; the flow keeps one dialog of each type on screen at a time.
// Hidden dialogs are skipped, which lets `!shownDialog<T>()` mean "closed" even if the object
// still exists. The pointer is borrowed and may be null.
template <typename T> T* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Opens a new window and hands it over only once its session is usable. Each failed step returns
// null, and the window is destroyed with the local pointer, so callers have to check the result
// before they touch its state.
std::unique_ptr<YorvaneApp> logIn(const QString& username, const QString& password) {
    auto app = std::make_unique<YorvaneApp>();
    app->resize(1200, 900);
    app->show();
    HomePageState& state = *app->homePage()->state();
    if (!QTest::qWaitFor([&] { return !state._booting; }, 15000))
        return nullptr;
    for (const char* name : {"login-terms", "login-privacy"}) {
        QCheckBox* box = nullptr;
        if (!QTest::qWaitFor([&] { return (box = visibleChild<QCheckBox>(app.get(), name)); }))
            return nullptr;
        // Clicks 4 pixels in from the left edge at half height, for example (4, 10) on a box 20
        // high. That is where a left-to-right check box draws its indicator, so the click does not
        // land in the middle of the label.
        if (!click(box, QPoint(4, box->height() / 2)))
            return nullptr;
    }
    QTest::keyClicks(app->findChild<QLineEdit*>("usernameEdit"), username);
    QTest::keyClicks(app->findChild<QLineEdit*>("passwordEdit"), password);
    auto* login = app->findChild<QPushButton*>("loginButton");
    if (!QTest::qWaitFor([login] { return login->isEnabled(); }) || !click(login))
        return nullptr;
    // A token alone is not enough: the login must also have stopped running, or the next clicks
    // would race with its last steps. On a timeout the warning names the active modal dialog,
    // since one left open would explain why the login never ended.
    if (!QTest::qWaitFor([&] { return state._token.has_value() && !state._loggingIn; }, 15000)) {
        qWarning() << "login of" << username << "did not end:" << state._loginNotice.value_or("")
                   << (QApplication::activeModalWidget()
                           ? QApplication::activeModalWidget()->objectName()
                           : QString());
        return nullptr;
    }
    return app;
}

// The quote row of this flow's quote in a panel, once it is listed there.
QuoteRow* ourRow(QuotePanel* panel) {
    for (QuoteRow* row : panel->rows()) {
        if (row->quote().value("amount").toString() == kAmount)
            return row;
    }
    return nullptr;
}

// Matches by the order's id. A missing id reads as 0, and the flow passes only ids above 0, so a
// card without one is never picked. Null means not listed yet, which lets callers poll on the
// result.
OrderCard* ourCard(OrderPanel* panel, qint64 orderId) {
    for (OrderCard* card : panel->cards()) {
        if (card->order().value("id").toInteger() == orderId)
            return card;
    }
    return nullptr;
}

// Waits for the note dialog that a delivery or an acceptance opens, fills it and submits. True
// means only that the submit button was clicked; the caller still has to wait for the order itself
// to change.
bool answerNote(const QString& note) {
    ControlNoteDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = shownDialog<ControlNoteDialog>()) != nullptr; }))
        return false;
    auto* field = dialog->findChild<QPlainTextEdit*>("controlNoteEdit");
    field->setFocus();
    field->insertPlainText(note); // typed through the input method
    return click(dialog->findChild<QPushButton*>("controlNoteSubmit"));
}

// Ticks the agreement before pressing submit; the `||` stops at the first click that fails. Unlike
// answerNote it also waits for the dialog to close, so a dialog still open after 10 seconds counts
// as a failed confirmation.
bool confirmInDialog() {
    QuoteConfirmDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = shownDialog<QuoteConfirmDialog>()) != nullptr; }))
        return false;
    if (!click(dialog->findChild<QCheckBox*>("quoteAgreeCheck")) ||
        !click(dialog->findChild<QPushButton*>("quoteConfirmSubmitButton")))
        return false;
    return QTest::qWaitFor([] { return !shownDialog<QuoteConfirmDialog>(); }, 10000);
}

// Serves both roles. If no visible button carries the module's text, the search simply goes on
// until a TransactionsView shows, so a page that opens on its transactions needs no extra click.
TransactionsView* openTransactions(YorvaneApp& app) {
    QAbstractButton* account = visibleChild<QAbstractButton>(&app, "navAccount");
    if (!account || !click(account))
        return nullptr;
    // The institution's workbench opens on its services; its transactions are a module away.
    TransactionsView* view = nullptr;
    // Lives outside the polled lambda so that the module is clicked once, not on every round. A
    // click that fails leaves it false, and the next round tries again.
    bool moduleClicked = false;
    const bool found = QTest::qWaitFor(
        [&] {
            if (!moduleClicked) {
                for (auto* button : app.findChildren<QAbstractButton*>()) {
                    if (button->isVisible() && button->text() == QStringLiteral("交易情况")) {
                        moduleClicked = click(button);
                        break;
                    }
                }
            }
            return (view = visibleChild<TransactionsView>(&app)) != nullptr;
        },
        10000);
    return found ? view : nullptr;
}

// The home page's "看交易" shortcut, which opens the account page on its transactions.
TransactionsView* openTradesFromHome(YorvaneApp& app) {
    QAbstractButton* home = visibleChild<QAbstractButton>(&app, "navHome");
    if (!home || !click(home))
        return nullptr;
    QAbstractButton* trades = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                // The assignment inside the condition keeps the button for the click after `||`.
                // That click runs only when the wait succeeded, so `trades` is not null there.
                return (trades = visibleChild<QAbstractButton>(&app, "homeTradesShortcut")) !=
                       nullptr;
            },
            10000) ||
        !click(trades))
        return nullptr;
    TransactionsView* view = nullptr;
    const bool found = QTest::qWaitFor(
        [&] { return (view = visibleChild<TransactionsView>(&app)) != nullptr; }, 10000);
    return found ? view : nullptr;
}

// Asks the backend directly instead of reading a window's state, so it counts what was really
// stored. It sees one page of up to 100 orders. A timeout gives -1, which cannot be mistaken for a
// count; a reply without an "items" array gives 0.
int ordersOfQuote(quint16 port, const QString& token, qint64 quoteId) {
    QNetworkAccessManager manager;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/orders?page_size=100").arg(port)));
    request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = manager.get(request);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return -1;
    int count = 0;
    for (const QJsonValue order :
         QJsonDocument::fromJson(reply->readAll()).object().value("items").toArray())
        count += order["quote_id"].toInteger() == quoteId ? 1 : 0;
    // Deleted by hand on this path; on the early return the reply goes with its parent, the local
    // manager.
    delete reply;
    return count;
}

} // namespace

// One long scenario in which each step needs the state left by the one before. Both windows live
// in one process and share its event loop, so waiting on one window also lets the other one poll.
class TradeFlow : public QObject {
    Q_OBJECT
private slots:
    void aQuoteBecomesOneOrderThatIsCompleted() {
        // The order of these locals matters: the server must be started before its address is
        // used, and the windows, declared last, are destroyed first, while the server and the
        // platform still exist.
        LocalDevServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        TestPlatform platform;
        LaunchAddress launch(server.baseUrl());

        auto institution = logIn("vendor_demo", "Vendor-Demo-2025");
        QVERIFY(institution);
        // Both windows share this machine's secure store: the second starts at its login page
        // rather than restoring the first one's session.
        platform.credentials->entries.clear();
        auto customer = logIn("demo_customer", "Yorvane-Demo-2025");
        QVERIFY(customer);
        HomePageState& provider = *institution->homePage()->state();
        HomePageState& buyer = *customer->homePage()->state();

        // The institution opens its conversation with the customer and, from the chat page,
        // "报价与确认".
        TransactionsView* providerView = openTransactions(*institution);
        // Kept to the end: after the detour through the chat, openTradesFromHome must return this
        // same pointer, and the institution's order cards are read from its panel.
        QVERIFY(providerView);
        QVERIFY(click(visibleChild<QAbstractButton>(institution.get(), "navMessages")));
        QWidget* conversation = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (conversation = visibleChild<QWidget>(institution.get(), "conversationCard")), 10000);
        QVERIFY(click(conversation));
        QPushButton* quotesButton = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (quotesButton = visibleChild<QPushButton>(institution.get(), "quotesButton")), 10000);
        QVERIFY(provider._activeConversation.has_value());
        QVERIFY(click(quotesButton));
        QuotesSheetDialog* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = shownDialog<QuotesSheetDialog>()), 10000);
        auto* sheetPanel = sheet->findChild<QuotePanel*>();
        // A refresh of the poll may be running: the button waits for it.
        auto* create = sheetPanel->findChild<QPushButton*>("quoteCreateButton");
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
        QVERIFY(click(create));

        QuoteEditorDialog* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = shownDialog<QuoteEditorDialog>()), 10000);
        auto* scope = editor->findChild<QPlainTextEdit*>("quoteScopeEdit");
        scope->setFocus();
        scope->insertPlainText(QStringLiteral("含12个月账务处理")); // through the input method
        QTest::keyClicks(editor->findChild<QLineEdit*>("quoteAmountEdit"), kAmount);
        QVERIFY(click(editor->findChild<QPushButton*>("quoteValidUntilButton")));
        ValidUntilDialog* picker = nullptr;
        QTRY_VERIFY((picker = shownDialog<ValidUntilDialog>()));
        auto* calendar = picker->findChild<QCalendarWidget*>("validUntilCalendar");
        calendar->setFocus();
        // The key goes to the widget inside the calendar that holds the focus, because the date
        // grid, not the frame around it, handles the arrow keys.
        QTest::keyClick(calendar->focusWidget(), Qt::Key_Down); // a week on
        QVERIFY(click(picker->findChild<QPushButton*>("validUntilOkButton")));
        // The trailing Z is the ISO 8601 mark for UTC, so the picked date has to reach the field
        // as a UTC time.
        QTRY_VERIFY(editor->findChild<QLineEdit*>("quoteValidUntilField")->text().endsWith("Z"));
        QVERIFY(click(editor->findChild<QPushButton*>("quoteSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog<QuoteEditorDialog>(), 10000);

        QuoteRow* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = ourRow(sheetPanel)), 10000);
        // Saving does not confirm: a new quote still waits for the institution's own confirmation.
        QCOMPARE(row->findChild<QLabel*>("providerConfirmChip")->text(),
                 QStringLiteral("机构待确认"));
        QVERIFY(click(row->findChild<QPushButton*>("quoteConfirmButton")));
        QVERIFY(confirmInDialog());
        QTRY_COMPARE_WITH_TIMEOUT(
            ourRow(sheetPanel)->findChild<QLabel*>("providerConfirmChip")->text(),
            QStringLiteral("机构已确认"), 10000);
        QVERIFY(click(sheet->findChild<QPushButton*>("quotesSheetCloseButton")));
        QTRY_VERIFY(!shownDialog<QuotesSheetDialog>());
        // Back to the workbench, where the orders are: the same view, refreshed in place.
        QVERIFY(openTradesFromHome(*institution) == providerView);

        // The customer finds it on "我的" and confirms too.
        TransactionsView* buyerView = openTransactions(*customer);
        QVERIFY(buyerView);
        auto* buyerQuotes = qobject_cast<QuotePanel*>(buyerView->quotePanel());
        QVERIFY(click(buyerQuotes->findChild<QToolButton*>("quoteFoldButton")));
        QTRY_VERIFY_WITH_TIMEOUT((row = ourRow(buyerQuotes)), 15000);
        QCOMPARE(row->findChild<QLabel*>("providerConfirmChip")->text(),
                 QStringLiteral("机构已确认"));
        auto* order = row->findChild<QPushButton*>("quotePlaceOrderButton");
        // One confirmation is not enough to order. The button is disabled while only the
        // institution has confirmed, and becomes enabled below once the customer has too.
        QVERIFY(!order->isEnabled());
        QVERIFY(click(row->findChild<QPushButton*>("quoteConfirmButton")));
        QVERIFY(confirmInDialog());
        // The row is looked up again on each try rather than trusting the widget from before the
        // confirmation. While ourRow gives null, `&&` skips the button lookup.
        QTRY_VERIFY_WITH_TIMEOUT(
            (row = ourRow(buyerQuotes)) &&
                row->findChild<QPushButton*>("quotePlaceOrderButton")->isEnabled(),
            10000);
        // Read now, because the row leaves this list once the quote is ordered; the id is then the
        // only link from the quote to its order.
        const qint64 quoteId = row->quote().value("id").toInteger();

        // Ordering, pressed twice in a row: one order.
        order = row->findChild<QPushButton*>("quotePlaceOrderButton");
        QVERIFY(click(order));
        // The button must still be enabled after the first press. Otherwise the second press would
        // do nothing, and the count of one order would not show that a repeated request is
        // harmless.
        QVERIFY(order->isEnabled());
        QVERIFY(click(order));
        QTRY_VERIFY_WITH_TIMEOUT(!ourRow(buyerQuotes), 10000); // ordered quotes leave this list
        QCOMPARE(buyer._navIndex, 4);
        qint64 orderId = 0;
        // The lambda is called on every retry and searches the customer's orders for this quote.
        // With quoteId 7 and orders 11 (quote 3) and 12 (quote 7), orderId becomes 12. It stays 0,
        // and the wait goes on, until a match arrives.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QJsonObject& placed : buyer._orders)
                    if (placed.value("quote_id").toInteger() == quoteId)
                        orderId = placed.value("id").toInteger();
                return orderId > 0;
            }(),
            10000);
        // A second order created by the second press would make this 2, even if the window showed
        // only one.
        QCOMPARE(ordersOfQuote(server.port(), *buyer._token, quoteId), 1);
        // This pointer is used until the PDF export, across many polls, so the panel has to update
        // its cards in place; recreating them would leave it dangling. The same holds for the
        // institution's `card`.
        OrderCard* buyerCard = ourCard(buyerView->orderPanel(), orderId);
        QVERIFY(buyerCard);
        QCOMPARE(buyerCard->findChild<QPushButton*>("orderMainAction")->text(),
                 QStringLiteral("取消订单"));

        // The institution sees the order through its poll and moves it on.
        OrderCard* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = ourCard(providerView->orderPanel(), orderId)), 15000);
        // The same main button carries each step in turn, so its text tells how far the order has
        // come. Waiting for the text before clicking ensures the previous step has taken effect:
        // "接单", then "开始服务", then "提交交付".
        for (const char* step : {"接单", "开始服务"}) {
            auto* action = card->findChild<QPushButton*>("orderMainAction");
            QTRY_COMPARE_WITH_TIMEOUT(action->text(), QString::fromUtf8(step), 10000);
            QVERIFY(click(action));
        }
        auto* deliver = card->findChild<QPushButton*>("orderMainAction");
        QTRY_COMPARE_WITH_TIMEOUT(deliver->text(), QStringLiteral("提交交付"), 10000);
        QVERIFY(click(deliver));
        QVERIFY(answerNote(QStringLiteral("账务资料已交付")));
        QTRY_VERIFY_WITH_TIMEOUT(card->findChild<QLabel*>("orderRequestTitle"), 10000);
        // The institution sees its delivery request but gets no button to accept it; that decision
        // belongs to the customer.
        QVERIFY(!card->findChild<QPushButton*>("orderDecideAcceptButton"));

        // The customer accepts the delivery the poll brought in.
        QTRY_VERIFY_WITH_TIMEOUT(buyerCard->findChild<QPushButton*>("orderDecideAcceptButton"),
                                 15000);
        QVERIFY(click(buyerCard->findChild<QPushButton*>("orderDecideAcceptButton")));
        QVERIFY(answerNote(QStringLiteral("验收通过")));
        QTRY_COMPARE_WITH_TIMEOUT(buyerCard->order().value("status").toString(),
                                  QStringLiteral("completed"), 10000);
        // The customer's card changes after its own click, while the institution's learns of it
        // through the poll, hence the longer wait.
        QTRY_COMPARE_WITH_TIMEOUT(card->order().value("status").toString(),
                                  QStringLiteral("completed"), 15000);
        QCOMPARE(card->findChild<QLabel*>("orderStatusLabel")->text(), QStringLiteral("已完成"));
        QCOMPARE(ordersOfQuote(server.port(), *buyer._token, quoteId), 1);

        // The customer keeps the record of the finished order as a PDF.
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        // Installed before the export is clicked, so the save request is answered by the script
        // instead of a dialog that would wait for a person. The local shared pointer stays to read
        // back the proposed names.
        Platform::instance().fileDialogs = dialogs;
        QTemporaryDir evidence;
        dialogs->saveFolder = evidence.path();
        const QString orderNo = buyerCard->order().value("order_no").toString();
        QVERIFY(!orderNo.isEmpty());
        QVERIFY(click(buyerCard->findChild<QPushButton*>("orderExportButton")));
        const QString pdfPath = evidence.filePath(QStringLiteral("订单") + orderNo + ".pdf");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdfPath), 10000);
        // Compares the whole list, so the export must have asked for a file name exactly once.
        QCOMPARE(dialogs->proposedNames, QStringList{QStringLiteral("订单") + orderNo + ".pdf"});
        QFile pdf(pdfPath);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with these five bytes; the check rules out an empty file or another
        // format before its text is extracted.
        QVERIFY(pdf.read(5).startsWith("%PDF-"));
        const QString text = pdfText(pdfPath);
        // The record must carry the notes typed earlier by both sides, both confirmations and the
        // final status, not just the order number.
        for (const QString& expected :
             {orderNo, QStringLiteral("账务资料已交付"), QStringLiteral("验收通过"),
              QStringLiteral("机构确认"), QStringLiteral("客户确认"), QStringLiteral("已完成")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" 不在凭证中")));
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The .moc include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TradeFlow)
#include "trade_flow.moc"
