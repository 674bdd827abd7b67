// "导出凭证" against a loopback backend: the PDF holds the order, its history, the quote with
// its revisions and every request with its notes as plain text, and a folder that cannot be
// written leaves nothing behind and says so.
#include "gui_driver.h"
#include "pdf_text.h"
#include "platform/platform.h"
#include "scripted_file_dialogs.h"
#include "trade/order_card.h"
#include "trade/order_evidence.h"
#include "trade/order_panel.h"
#include "trade/transactions_view.h"
#include "trade_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace yvn;
using namespace yvn::test;

namespace {

// Order 7 names quote 31, so its evidence is complete only with the content of orderedQuote(). The
// accepted event's note contains markup: the export test looks for the literal "<b>" tags, which
// would vanish from the PDF text if the note were rendered as rich text. The one request is
// already decided, so it has both a reason and a decision note to find.
QJsonObject disputedOrder() {
    return orderRecord(
        7, "processing",
        {{"order_no", "YV20260007"},
         {"quote_id", 31},
         {"events", QJsonArray{QJsonObject{{"to_status", "pending"},
                                           {"changed_at", "2026-03-01T09:15:00+08:00"},
                                           {"actor_name", QStringLiteral("演示客户")},
                                           {"note", ""}},
                               QJsonObject{{"to_status", "accepted"},
                                           {"changed_at", "2026-03-02T10:20:00+08:00"},
                                           {"actor_name", QStringLiteral("云帆")},
                                           {"note", QStringLiteral("<b>加急</b>处理")}}}},
         {"requests", QJsonArray{QJsonObject{{"id", 3},
                                             {"kind", "cancel"},
                                             {"status", "rejected"},
                                             {"reason", QStringLiteral("资料未按时提交")},
                                             {"actor_id", 10},
                                             {"decision_note", QStringLiteral("资料已于周一补齐")},
                                             {"created_at", "2026-03-03T11:00:00+08:00"},
                                             {"decided_at", "2026-03-04T12:30:00+08:00"}}}}});
}

// Quote 31 stands at revision 2 and has one event for each revision, so the PDF must show the
// history as well as the current amount.
QJsonObject orderedQuote() {
    return quoteRecord(
        31, {{"revision", 2},
             {"amount", "4200.00"},
             {"service_content", QStringLiteral("全年代理记账")},
             {"events", QJsonArray{QJsonObject{{"actor_name", QStringLiteral("云帆")},
                                               {"action", "quote_created"},
                                               {"revision", 1},
                                               {"created_at", "2026-02-27T08:00:00+08:00"}},
                                   QJsonObject{{"actor_name", QStringLiteral("云帆")},
                                               {"action", "quote_revised"},
                                               {"revision", 2},
                                               {"created_at", "2026-02-28T08:00:00+08:00"}}}}});
}

// A server time as this machine's clock shows it.
QString local(const char* iso) {
    // The text carries its own offset and is converted to the machine's zone, so the expected
    // value moves with it: "2026-03-02T10:20:00+08:00" gives "2026-03-02 10:20" at UTC+8 and
    // "2026-03-02 02:20" at UTC. A fixed string would pass in one zone only.
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODate)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Finds the card by the id in its order record, not by position. Returns null when no such card
// turns up in time, so callers check the pointer before using it.
OrderCard* shownCard(TransactionsView* view, int id) {
    OrderCard* found = nullptr;
    // qWaitFor runs the event loop between tries, which gives the view a chance to build its
    // cards; it gives up after five seconds by default.
    const bool seen = QTest::qWaitFor([&] {
        for (OrderCard* card : view->orderPanel()->cards()) {
            if (card->order().value("id").toInt() == id)
                found = card;
        }
        return found != nullptr;
    });
    return seen ? found : nullptr;
}

} // namespace

// The two tests take different routes into the export: one clicks the card's button and needs the
// quote fetched, the other calls _exportOrderEvidence with the quote already loaded and a folder
// that refuses the file.
class TradeEvidenceTest : public QObject {
    Q_OBJECT
private slots:
    void theCustomerExportsTheWholeRecord() {
        TradeFixture f;
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({disputedOrder()}, 1)));
        // The answer depends on the query: quote_id=31 yields the quote, anything else an empty
        // page. An export that looked only in the loaded list would have no quote to print, and
        // the checks for its amount and service text would fail.
        f.backend.on("GET", "/api/quotes", [](const RecordedRequest& request) {
            // Only the order's own quote is asked for; the loaded list does not hold it.
            if (queryValue(request.query, "quote_id") == "31")
                return Reply::json(quotePage({orderedQuote()}, 1));
            return Reply::json(quotePage({}, 0));
        });
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        // Registered once the fixture exists, because setting up the test platform resets Platform
        // and would drop dialogs registered earlier.
        Platform::instance().fileDialogs = dialogs;
        QTemporaryDir folder;
        dialogs->saveFolder = folder.path();
        QVERIFY(f.begin(Who::Customer));
        // A spy counts only what is emitted after it is created, so it has to be in place before
        // the click.
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        // The test owns this view. Being declared after f, it is destroyed first, while the state
        // it was made from still exists.
        std::unique_ptr<TransactionsView> view(qobject_cast<TransactionsView*>(
            f.state->_transactionsView(TransactionsSide::Customer)));
        view->resize(900, 1200);
        view->show();
        auto load = start(f.state->_loadOrders());
        QTRY_VERIFY(load->done);
        OrderCard* card = shownCard(view.get(), 7);
        QVERIFY(card);

        QVERIFY(click(card->findChild<QPushButton*>("orderExportButton")));
        const QString path = folder.filePath(QStringLiteral("订单YV20260007.pdf"));
        // The export runs on after the click returns. Its notice marks the end, so the file, the
        // proposed name and the requests are examined only from here on.
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("凭证已导出"));
        QCOMPARE(dialogs->proposedNames, QStringList{QStringLiteral("订单YV20260007.pdf")});
        QCOMPARE(queryValue(f.backend.requestsTo("/api/quotes").last().query, "quote_id"),
                 QStringLiteral("31"));
        // The file alone: no temporary copy is left next to it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("订单YV20260007.pdf")});
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5).startsWith("%PDF-"));

        // simplified() turns each run of whitespace, line breaks included, into a single space, so
        // the spacing of the page layout matters less to the searches below.
        const QString text = pdfText(path).simplified();
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) could not read the file");
        for (const QString& expected :
             {QStringLiteral("订单号：YV20260007"), QStringLiteral("云帆"),
              QStringLiteral("演示客户"), local("2026-03-02T10:20:00+08:00"),
              QStringLiteral("<b>加急</b>处理"), QStringLiteral("第 2 版"),
              QStringLiteral("修改报价，原确认失效"), QStringLiteral("全年代理记账"),
              QStringLiteral("¥4200.00"), local("2026-02-28T08:00:00+08:00"),
              QStringLiteral("资料未按时提交"), QStringLiteral("资料已于周一补齐"),
              local("2026-03-04T12:30:00+08:00")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" 不在凭证中")));

        // A server's number never steers the path.
        QCOMPARE(orderEvidenceFileName(QJsonObject{{"order_no", "../../etc/YV 1"}}),
                 QStringLiteral("订单etcYV1.pdf"));
    }

    // The loaded list holds quote 31 this time, so the export has all its data and the write is
    // what fails. The user must learn of it through a notice.
    void aFolderThatCannotBeWrittenLeavesNothing() {
        TradeFixture f;
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({}, 0)));
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({orderedQuote()}, 1)));
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        Platform::instance().fileDialogs = dialogs;
        QTemporaryDir folder;
        const QString locked = folder.filePath("locked");
        QVERIFY(QDir().mkdir(locked));
        // The owner may list and enter the folder but not write to it; on Unix, creating a file
        // needs write permission on its directory.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        // An administrator writes anywhere; /proc takes no new files from anyone.
        const bool writable = QFile(locked + "/probe").open(QIODevice::WriteOnly);
        // Removes the probe if it was created; otherwise remove() just returns false.
        QFile::remove(locked + "/probe");
        dialogs->saveFolder = writable ? QStringLiteral("/proc") : locked;
        QVERIFY(f.begin(Who::Customer));
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto load = start(f.state->_loadQuotes());
        QTRY_VERIFY(load->done);

        auto run = start(f.state->_exportOrderEvidence(disputedOrder()));
        QTRY_VERIFY(run->done);
        // The failed write ends in the notice checked below and does not leave the coroutine as an
        // error.
        QVERIFY(!run->error);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().first().toString().startsWith(QStringLiteral("无法保存凭证")),
                 qPrintable(notices.first().first().toString()));
        // The loaded quote served; nothing was fetched and nothing was written.
        QCOMPARE(f.backend.countOf("/api/quotes"), 1);
        // /proc has many files of its own, so only names of the kind the export would create are
        // looked for.
        QVERIFY(QDir(dialogs->saveFolder).entryList({"订单*"}, QDir::Files).isEmpty());
        // Gives the owner write access back before the temporary folder is deleted with its
        // contents.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(TradeEvidenceTest)
#include "trade_evidence_test.moc"
