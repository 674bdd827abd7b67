// HTTP tests on loopback for quotes, orders, their requests and decisions, order complaints
// and staff assignments, against the in-process development server.

#include "demo_data.h"
#include "test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <utility>

using namespace yvn::dev;
using namespace yvn::dev::test;

namespace {

// The UTC time is written in ISO form with milliseconds and a trailing Z, the same shape as the
// fixed date in the "past validity" row. quoteBody() uses the default of seven days as the expiry
// of a valid quote.
QString future(int days = 7) {
    return QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODateWithMs);
}

} // namespace

// prepare() logs in five accounts and looks up the ids that the tests share. The tests then speak
// HTTP through api() and look into the database through scalar(). Most flows build up in the same
// order: newQuote() creates a quote, confirmBoth() has both sides agree to it, order() turns it
// into an order and act() moves that order on. Expected totals start from the seeded two quotes
// and one order, so changed demo data or rows left by another test would break them.
class TstTradeApi : public ServerTestCase {
    Q_OBJECT

private:
    // These hold the tokens returned by login, not user names. They go out as bearer tokens, so
    // passing another one is how a test changes the caller.
    QString m_customer, m_owner, m_staff, m_other, m_otherOwner;
    // The ids are read straight from the database in prepare(), because request bodies name users,
    // conversation and service by number.
    qint64 m_customerId = 0, m_ownerId = 0, m_staffId = 0, m_conversation = 0, m_service = 0;

    // Reads one whole number from the server's database file over a separate connection, so a test
    // can check what was stored and not just what the API reports. It returns -1 when the query
    // fails or finds no row, which keeps a failure apart from a COUNT of 0. The connection name is
    // fixed, so calls must not overlap.
    qint64 scalar(const QString& sql, const QVariantList& binds = {}) {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trade_probe"));
        db.setDatabaseName(m_server->databasePath());
        db.open();
        qint64 value = -1;
        {
            // The query lives in its own block because it must be destroyed before the connection
            // is removed. Qt otherwise warns that the connection is still in use.
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant& bind : binds)
                query.addBindValue(bind);
            if (query.exec() && query.next())
                value = query.value(0).toLongLong();
        }
        db.close();
        // Assigning an empty handle drops the last reference to the connection, which
        // removeDatabase() needs for the same reason. Removing the name also lets the next call
        // add it again.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("trade_probe"));
        return value;
    }

    // Places an order through send(), since the request needs an idempotency-key header besides
    // the token. Revision and key are passed in separately so that tests can send a stale
    // revision, an empty key or a key used before. A new order answers 201, a repeat of the same
    // request 200.
    ApiResponse order(const QString& token, qint64 quote, qint64 revision, const QByteArray& key) {
        const QJsonObject body{{"quote_id", quote}, {"quote_revision", revision}};
        return api().send("POST", QStringLiteral("/orders"),
                          QJsonDocument(body).toJson(QJsonDocument::Compact),
                          {{"authorization", "Bearer " + token.toUtf8()},
                           {"content-type", "application/json"},
                           {"idempotency-key", key}});
    }

    // Creates a quote as the institution and returns the server's record of it, at revision 1. A
    // failure is logged and not asserted, because the QtTest check macros contain a plain return
    // and cannot be used in a function that returns a value.
    QJsonObject newQuote(const QString& amount = QStringLiteral("1200.50")) {
        const ApiResponse created =
            api().post(QStringLiteral("/quotes"), quoteBody(amount), m_owner);
        if (created.status != 201)
            qWarning() << created.status << created.error();
        return created.object();
    }

    // Builds a body the server accepts as it stands. Tests overwrite one or two fields with
    // insert(), so a refusal can be traced to the changed field. It relies on the ids that
    // prepare() has filled in.
    QJsonObject quoteBody(const QString& amount) const {
        return {{"service_id", m_service},
                {"conversation_id", m_conversation},
                {"customer_id", m_customerId},
                {"service_content", QStringLiteral("代办注册")},
                {"service_scope", QStringLiteral("含核名")},
                {"amount", amount},
                {"expires_at", future()}};
    }

    // Confirms for the customer first and then for the institution, with the revision held in the
    // passed object. An object fetched before a revise still carries the old revision and would be
    // refused with 409. A failed QCOMPARE here leaves this helper only; the calling test runs on,
    // already marked as failed.
    void confirmBoth(const QJsonObject& quote) {
        const QJsonObject body{{"revision", quote.value("revision")}, {"accepted", true}};
        const QString path =
            QStringLiteral("/quotes/%1/confirm").arg(quote.value("id").toInteger());
        QCOMPARE(api().post(path, body, m_customer).status, 200);
        QCOMPARE(api().post(path, body, m_owner).status, 200);
    }

    // Runs the whole path from a new quote to a pending order and returns the order's id, or 0 if
    // the answer carries none. The key is built from the quote id, so quote 3 is ordered with
    // "yvn-test-3" and repeated calls in one test do not collide.
    qint64 placedOrder() {
        const QJsonObject quote = newQuote();
        confirmBoth(quote);
        const ApiResponse placed =
            order(m_customer, quote.value("id").toInteger(), 1,
                  "yvn-test-" + QByteArray::number(quote.value("id").toInteger()));
        if (placed.status != 201)
            qWarning() << placed.status << placed.error();
        return placed.object().value("id").toInteger();
    }

    // Posts to an action below one order: act(token, 5, "request", body) goes to
    // /orders/5/request. The tests use the actions transition, request and decision.
    ApiResponse act(const QString& token, qint64 order, const QString& what,
                    const QJsonObject& body) {
        return api().post(QStringLiteral("/orders/%1/%2").arg(order).arg(what), body, token);
    }

    void prepare() override {
        // The second customer gets a copy of the demo customer's password hash, which is why the
        // login below works with kCustomerPassword. The row has to exist before that login. If the
        // demo customer were missing, the SELECT would insert nothing.
        m_server->execSql(
            QStringLiteral(
                "INSERT INTO users(username, display_name, role, password_hash, created_at,"
                " updated_at) SELECT 'other_customer', '另一客户', 'customer', password_hash, 0, 0"
                " FROM users WHERE username = ?"),
            {DemoAccounts::kCustomer});
        m_customer = m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        m_owner = m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        m_staff = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        m_other =
            m_server->login(QStringLiteral("other_customer"), DemoAccounts::kCustomerPassword);
        // This is a second institution, used to show that having the right role is not enough
        // without being a party.
        m_otherOwner = m_server->login(QStringLiteral("jinghua_caishui"),
                                       DemoAccounts::kOtherInstitutionPassword);
        // An empty token means a failed login. Stopping here keeps it from showing up later as
        // puzzling status codes in the tests.
        QVERIFY(!m_customer.isEmpty() && !m_owner.isEmpty() && !m_staff.isEmpty() &&
                !m_other.isEmpty() && !m_otherOwner.isEmpty());
        m_customerId = scalar(QStringLiteral("SELECT id FROM users WHERE username = ?"),
                              {DemoAccounts::kCustomer});
        m_ownerId = scalar(QStringLiteral("SELECT id FROM users WHERE username = ?"),
                           {DemoAccounts::kInstitution});
        m_staffId = scalar(QStringLiteral("SELECT id FROM users WHERE username = ?"),
                           {DemoAccounts::kStaff});
        // The demo data must already hold a conversation between these two users; it is looked up
        // here and not created.
        m_conversation = scalar(QStringLiteral("SELECT id FROM conversations WHERE customer_id = ?"
                                               " AND provider_id = ?"),
                                {m_customerId, m_ownerId});
        // Without an ORDER BY, LIMIT 1 takes whichever approved and active service comes first.
        // The tests need one that can be quoted, not a particular one.
        m_service = scalar(QStringLiteral("SELECT id FROM services WHERE provider_id = ? AND"
                                          " active = 1 AND review_status = 'approved' LIMIT 1"),
                           {m_ownerId});
        // scalar() gives -1 for a missing row, so the test is for above zero and not for non-zero.
        // A failed lookup of the customer or the institution shows up here too, as the
        // conversation is searched by both ids.
        QVERIFY(m_conversation > 0 && m_service > 0);
    }

private slots:
    void demoDataShowsOnBothSides() {
        const QJsonObject quotes =
            api().get(QStringLiteral("/quotes?limit=20&offset=0"), m_customer).object();
        // These two quotes and the single order below are the baseline for totals in other tests,
        // such as 3 quotes after one newQuote() or 3 orders after two placedOrder() calls.
        QCOMPARE(quotes.value("total").toInt(), 2);
        // Open quotes come first: the ready-to-order one before the ordered one.
        QVERIFY(quotes.value("items")[0].toObject().value("order_id").isNull());
        QVERIFY(quotes.value("items")[1].toObject().value("order_id").toInteger() > 0);
        const QJsonObject orders =
            api().get(QStringLiteral("/orders?page=1&page_size=20"), m_owner).object();
        QCOMPARE(orders.value("total").toInt(), 1);
        QCOMPARE(orders.value("items")[0]["status"].toString(), QStringLiteral("accepted"));
        QCOMPARE(orders.value("items")[0]["customer"]["username"].toString(),
                 DemoAccounts::kCustomer);
    }

    // Each row replaces one field of a valid body. The value column is a QJsonValue because the
    // fields hold both strings and numbers.
    void newQuotesAreCheckedBeforeTheyAreStored_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("zero amount") << "amount" << QJsonValue("0") << 400;
        QTest::newRow("three decimals") << "amount" << QJsonValue("10.123") << 400;
        QTest::newRow("not a number") << "amount" << QJsonValue("十元") << 400;
        QTest::newRow("no validity") << "expires_at" << QJsonValue("") << 400;
        QTest::newRow("past validity")
            << "expires_at" << QJsonValue("2001-01-01T00:00:00.000Z") << 400;
        QTest::newRow("another customer") << "customer_id" << QJsonValue(999) << 400;
        QTest::newRow("unlisted service") << "service_id" << QJsonValue(99999) << 400;
        // An unknown conversation answers 404, unlike the bad field values around it, which answer
        // 400.
        QTest::newRow("foreign conversation") << "conversation_id" << QJsonValue(99999) << 404;
        // 2001 characters are refused; each takes three bytes in UTF-8, so 6003 bytes go over the
        // wire. The row shows that this length is too long, not where the exact limit lies.
        QTest::newRow("content too long")
            << "service_content" << QJsonValue(QString(2001, u'字')) << 400;
    }

    void newQuotesAreCheckedBeforeTheyAreStored() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, status);
        QJsonObject body = quoteBody(QStringLiteral("100"));
        // insert() replaces the value already stored under the key, so the rest of the body stays
        // valid and only this field can cause the refusal.
        body.insert(key, value);
        const ApiResponse refused = api().post(QStringLiteral("/quotes"), body, m_owner);
        QCOMPARE(refused.status, status);
        QVERIFY(!refused.error().isEmpty());
        // The count is still that of the two demo quotes, so the refused request left no row
        // behind.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM quotes")), 2);
    }

    // Two kinds of refusal are told apart here: 403 for a caller whose role may not do this, and
    // 404 for one who is no party to the conversation or quote.
    void onlyTheOwnerQuotesAndStaffActOnNothing() {
        for (const QString& token : {m_customer, m_staff})
            QCOMPARE(api().post(QStringLiteral("/quotes"), quoteBody("100"), token).status, 403);
        // Another institution cannot quote in this conversation, nor see its quotes.
        QCOMPARE(api().post(QStringLiteral("/quotes"), quoteBody("100"), m_otherOwner).status, 404);
        const QJsonObject quote = newQuote();
        const qint64 id = quote.value("id").toInteger();
        QCOMPARE(api()
                     .get(QStringLiteral("/quotes?conversation_id=%1").arg(m_conversation), m_other)
                     .status,
                 404);
        QCOMPARE(api()
                     .post(QStringLiteral("/quotes/%1/confirm").arg(id),
                           {{"revision", 1}, {"accepted", true}}, m_other)
                     .status,
                 404);
        // Staff see quotes only of conversations assigned to them, and confirm none.
        QCOMPARE(api().get(QStringLiteral("/quotes"), m_staff).object().value("total").toInt(), 0);
        QCOMPARE(api()
                     .post(QStringLiteral("/provider/assignments"),
                           {{"kind", "conversation"},
                            {"object_id", m_conversation},
                            {"staff_id", m_staffId}},
                           m_owner)
                     .status,
                 200);
        // The total is the two demo quotes plus the one created above, so assigning the
        // conversation opens its earlier quotes too and not just later ones.
        QCOMPARE(api().get(QStringLiteral("/quotes"), m_staff).object().value("total").toInt(), 3);
        // With the conversation assigned, staff can see the quote, so the refusal is a 403 about
        // the role and not a 404.
        QCOMPARE(api()
                     .post(QStringLiteral("/quotes/%1/confirm").arg(id),
                           {{"revision", 1}, {"accepted", true}}, m_staff)
                     .status,
                 403);
        QCOMPARE(api()
                     .post(QStringLiteral("/quotes/%1/withdraw").arg(id),
                           {{"revision", 1}, {"reason", "x"}}, m_staff)
                     .status,
                 403);
        // Revoked: the very next request no longer sees them.
        QCOMPARE(
            api()
                .post(QStringLiteral("/provider/assignments"),
                      {{"kind", "conversation"}, {"object_id", m_conversation}, {"staff_id", 0}},
                      m_owner)
                .status,
            200);
        // Sending staff_id 0 cleared the assignment. The total falls from 3 to 0 with the same
        // token, so no new login is needed for the change to take effect.
        QCOMPARE(api().get(QStringLiteral("/quotes"), m_staff).object().value("total").toInt(), 0);
    }

    void oneQuoteIsFoundByItsIdOnlyByItsParties() {
        const QJsonObject quote = newQuote(QStringLiteral("880.00"));
        const QString path =
            QStringLiteral("/quotes?quote_id=%1").arg(quote.value("id").toInteger());
        for (const QString& token : {m_customer, m_owner}) {
            const QJsonObject page = api().get(path, token).object();
            QCOMPARE(page.value("total").toInt(), 1);
            QCOMPARE(page.value("items")[0]["id"].toInteger(), quote.value("id").toInteger());
            QCOMPARE(page.value("items")[0]["amount"].toString(), QStringLiteral("880.00"));
            // A fresh quote carries a single event; a revise appends further ones, as the revision
            // test reads from the end of this list.
            QCOMPARE(page.value("items")[0]["events"].toArray().size(), 1);
        }
        // Filtering by quote_id gives an outsider an empty page, whereas filtering by a
        // conversation_id that is not theirs answers 404 in the test above.
        for (const QString& token : {m_other, m_otherOwner, m_staff})
            QCOMPARE(api().get(path, token).object().value("total").toInt(), 0);
        // An id that is not a number is answered as not found, not as a bad request.
        QCOMPARE(api().get(QStringLiteral("/quotes?quote_id=abc"), m_customer).status, 404);
    }

    void revisionsNeedTheCurrentRevisionAndVoidConfirmations() {
        const QJsonObject quote = newQuote();
        const qint64 id = quote.value("id").toInteger();
        QCOMPARE(quote.value("amount").toString(), QStringLiteral("1200.50"));
        confirmBoth(quote);
        QJsonObject revise = quoteBody(QStringLiteral("999"));
        // A new quote is at revision 1, so 0 stands for an editor working from an outdated copy.
        // The same body goes through once the revision is set to 1.
        revise.insert("revision", 0);
        const ApiResponse stale =
            api().post(QStringLiteral("/quotes/%1/revise").arg(id), revise, m_owner);
        QCOMPARE(stale.status, 409);
        QVERIFY(stale.error().contains(QStringLiteral("报价")));
        revise.insert("revision", 1);
        const ApiResponse revised =
            api().post(QStringLiteral("/quotes/%1/revise").arg(id), revise, m_owner);
        QCOMPARE(revised.status, 200);
        QCOMPARE(revised.object().value("revision").toInt(), 2);
        // Both sides had agreed to 1200.50. The amount is now 999, so their agreement no longer
        // covers the quote and both times must be cleared.
        QVERIFY(revised.object().value("customer_confirmed_at").isNull());
        QVERIFY(revised.object().value("provider_confirmed_at").isNull());
        QCOMPARE(revised.object().value("both_confirmed").toBool(), false);
        const QJsonArray events = revised.object().value("events").toArray();
        QCOMPARE(events.last()["action"].toString(), QStringLiteral("quote_revised"));
        // The snapshot is JSON text inside a JSON string, so it has to be parsed a second time.
        const QJsonObject snapshot =
            QJsonDocument::fromJson(events.last()["snapshot_json"].toString().toUtf8()).object();
        // The snapshot keeps the amount as whole cents: "999" becomes 999 * 100 = 99900.
        QCOMPARE(snapshot.value("amount_cents").toInteger(), 99900);
        // A confirmation of the old revision is refused; ordering it too.
        const ApiResponse oldConfirm =
            api().post(QStringLiteral("/quotes/%1/confirm").arg(id),
                       {{"revision", 1}, {"accepted", true}}, m_customer);
        QCOMPARE(oldConfirm.status, 409);
        QVERIFY(!oldConfirm.error().isEmpty());
        // Both sides had confirmed revision 1, yet it can no longer be ordered once revision 2
        // exists.
        QCOMPARE(order(m_customer, id, 1, "k-old").status, 409);
        // The service stays fixed.
        revise.insert("revision", 2);
        // The current revision 2 is sent along, so the 400 comes from the changed service and not
        // from a stale revision, which would give 409.
        revise.insert("service_id", m_service + 1);
        QCOMPARE(api().post(QStringLiteral("/quotes/%1/revise").arg(id), revise, m_owner).status,
                 400);
        // A withdrawn quote can be neither revised nor confirmed.
        QCOMPARE(api()
                     .post(QStringLiteral("/quotes/%1/withdraw").arg(id),
                           {{"revision", 2}, {"reason", QStringLiteral("客户改选其他方案")}},
                           m_owner)
                     .status,
                 200);
        // If the quote is not in the list, this object stays empty and the check for "unavailable"
        // below fails, so a missing quote does not pass unnoticed.
        QJsonObject withdrawn;
        for (const QJsonValue item :
             api()
                 .get(QStringLiteral("/quotes?conversation_id=%1").arg(m_conversation), m_customer)
                 .object()
                 .value("items")
                 .toArray())
            if (item["id"].toInteger() == id)
                withdrawn = item.toObject();
        QCOMPARE(withdrawn.value("unavailable").toBool(), true);
        QCOMPARE(withdrawn.value("withdrawal_reason").toString(),
                 QStringLiteral("客户改选其他方案"));
        // Revision 2 is still the current one, so the conflict comes from the withdrawal and not
        // from an outdated revision.
        QCOMPARE(api()
                     .post(QStringLiteral("/quotes/%1/confirm").arg(id),
                           {{"revision", 2}, {"accepted", true}}, m_customer)
                     .status,
                 409);
    }

    void anOrderIsPlacedOncePerKeyAndOnlyAfterSuccessIsTheKeyTaken() {
        const QJsonObject quote = newQuote();
        const qint64 id = quote.value("id").toInteger();
        // Refused (not confirmed yet): the key stays free for the retry.
        QCOMPARE(order(m_customer, id, 1, "key-A").status, 409);
        // The table is empty after the refusal, so a key is stored with a successful order and not
        // on arrival.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM order_idempotency_keys")), 0);
        confirmBoth(quote);
        // Both sides have confirmed by now, so these refusals depend on the caller alone: 403 for
        // the wrong role, 404 for a customer who is no party to the quote.
        QCOMPARE(order(m_owner, id, 1, "key-A").status, 403);
        QCOMPARE(order(m_staff, id, 1, "key-A").status, 403);
        QCOMPARE(order(m_other, id, 1, "key-A").status, 404);
        QCOMPARE(order(m_customer, id, 1, "").status, 400);
        // "key-A" has already been sent four times in refused requests, by the customer and by
        // three others, and still places the order.
        const ApiResponse placed = order(m_customer, id, 1, "key-A");
        QCOMPARE(placed.status, 201);
        const QString number = placed.object().value("order_no").toString();
        QVERIFY(!number.isEmpty());
        // Repeating the same request returns the existing order with 200 in place of 201, so a
        // client that lost the first answer can safely send again.
        const ApiResponse replay = order(m_customer, id, 1, "key-A");
        QCOMPARE(replay.status, 200);
        QCOMPARE(replay.object().value("order_no").toString(), number);
        // Another key for the ordered quote, or the same key for another quote: refused.
        QCOMPARE(order(m_customer, id, 1, "key-B").status, 409);
        const QJsonObject second = newQuote();
        confirmBoth(second);
        // The second quote is confirmed and could be ordered, so the key alone causes the
        // conflict: it is bound to the first quote and must not return that quote's order.
        QCOMPARE(order(m_customer, second.value("id").toInteger(), 1, "key-A").status, 409);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE quote_id = ?"), {id}), 1);
        const QJsonObject listed =
            api()
                .get(QStringLiteral("/quotes?conversation_id=%1").arg(m_conversation), m_customer)
                .object();
        // The customer's list has to link the quote to the order just placed, which is what tells
        // an ordered quote from one that is still open.
        bool marked = false;
        for (const QJsonValue item : listed.value("items").toArray())
            marked =
                marked || (item["id"].toInteger() == id &&
                           item["order_id"].toInteger() == placed.object().value("id").toInteger());
        QVERIFY(marked);
    }

    void anIdempotencyKeyBelongsToItsSender() {
        // The other customer consults the same institution and gets a quote of its own.
        const qint64 conversation =
            api()
                .post(QStringLiteral("/conversations"),
                      {{"peer_username", DemoAccounts::kInstitution}}, m_other)
                .object()
                .value("id")
                .toInteger();
        QVERIFY(conversation > 0);
        // The institution quotes the same service again, with conversation and customer replaced
        // together because the server checks that they match.
        QJsonObject body = quoteBody(QStringLiteral("800"));
        body.insert("conversation_id", conversation);
        body.insert("customer_id", userIdOf(m_other));
        const QJsonObject otherQuote =
            api().post(QStringLiteral("/quotes"), body, m_owner).object();
        const QJsonObject ownQuote = newQuote();
        const QJsonObject confirmation{{"revision", 1}, {"accepted", true}};
        // Each quote is confirmed by its own customer and by the one institution they share, so
        // both are ready to order before the keys are used.
        for (const auto& [quote, customer] :
             {std::pair{ownQuote, m_customer}, std::pair{otherQuote, m_other}}) {
            const QString path =
                QStringLiteral("/quotes/%1/confirm").arg(quote.value("id").toInteger());
            QCOMPARE(api().post(path, confirmation, customer).status, 200);
            QCOMPARE(api().post(path, confirmation, m_owner).status, 200);
        }
        // Both customers happen to send the same key text: each gets an order of its own.
        const ApiResponse first =
            order(m_customer, ownQuote.value("id").toInteger(), 1, "same-key");
        // If keys were looked up without their sender, this call would meet the first customer's
        // key and end in a conflict or in someone else's order.
        const ApiResponse second =
            order(m_other, otherQuote.value("id").toInteger(), 1, "same-key");
        QCOMPARE(first.status, 201);
        QCOMPARE(second.status, 201);
        // The status alone would not show whose order came back, so the quote and the customer in
        // the record are compared as well.
        QCOMPARE(second.object().value("quote_id").toInteger(), otherQuote.value("id").toInteger());
        QCOMPARE(second.object().value("customer").toObject().value("id").toInteger(),
                 userIdOf(m_other));
        QVERIFY(second.object().value("id") != first.object().value("id"));
    }

    void theConfirmingSideFollowsTheCallerNotTheBody() {
        const QJsonObject quote = newQuote();
        const QString path =
            QStringLiteral("/quotes/%1/confirm").arg(quote.value("id").toInteger());
        // The body claims the opposite side in both calls. The customer's token must set the
        // customer's time even though the body says "provider".
        const ApiResponse byCustomer = api().post(
            path, {{"revision", 1}, {"accepted", true}, {"side", "provider"}}, m_customer);
        QCOMPARE(byCustomer.status, 200);
        QVERIFY(byCustomer.object().value("customer_confirmed_at").isString());
        QVERIFY(byCustomer.object().value("provider_confirmed_at").isNull());
        const ApiResponse byOwner =
            api().post(path, {{"revision", 1}, {"accepted", true}, {"side", "customer"}}, m_owner);
        QCOMPARE(byOwner.status, 200);
        QVERIFY(byOwner.object().value("provider_confirmed_at").isString());
        // The institution's confirmation must leave the customer's time exactly as it was.
        QCOMPARE(byOwner.object().value("customer_confirmed_at"),
                 byCustomer.object().value("customer_confirmed_at"));
    }

    // Fetches the first page, changes a quote that lies on a later page and then reads on. If a
    // confirmation moved the quote to the front, it would land on the page already read and push
    // another quote down, so the client would miss the first and see the second twice.
    void quotePagingSkipsNoQuoteAConfirmationMoved() {
        QList<QJsonObject> created;
        for (int i = 0; i < 3; ++i)
            created.append(newQuote());
        const auto page = [&](int offset) {
            return api()
                .get(QStringLiteral("/quotes?limit=2&offset=%1&conversation_id=%2")
                         .arg(offset)
                         .arg(m_conversation),
                     m_customer)
                .object();
        };
        // A set ignores repeats, so its size equals the total only if no quote was skipped.
        QSet<qint64> seen;
        const QJsonObject first = page(0);
        const int total = first.value("total").toInt();
        QVERIFY(total >= 3);
        for (const QJsonValue& quote : first.value("items").toArray())
            seen.insert(quote["id"].toInteger());
        // Later, while the client still pages, the oldest new quote is confirmed.
        m_server->server().advanceClock(30);
        const QJsonObject oldest = created.first();
        // The test needs the oldest quote to be off the first page. With a page size of 2 and
        // three new quotes, the two newer ones are expected ahead of it.
        QVERIFY(!seen.contains(oldest.value("id").toInteger()));
        QCOMPARE(api()
                     .post(QStringLiteral("/quotes/%1/confirm").arg(oldest.value("id").toInteger()),
                           {{"revision", 1}, {"accepted", true}}, m_customer)
                     .status,
                 200);
        // The total from the first page still holds, as no quote is added meanwhile. With the two
        // demo quotes and three new ones it is 5, so offsets 2 and 4 are read.
        for (int offset = 2; offset < total; offset += 2) {
            for (const QJsonValue& quote : page(offset).value("items").toArray())
                seen.insert(quote["id"].toInteger());
        }
        QCOMPARE(seen.size(), total);
        QVERIFY(seen.contains(oldest.value("id").toInteger()));
    }

    // Walks one order from pending through accepted and processing to cancelled, trying the
    // forbidden steps at each state. The order of the calls matters, since the same call gives
    // another status once the state has changed. Here 403 means the wrong party, 409 the wrong
    // moment and 400 a bad body.
    void ordersMoveOnlyAlongTheirStateMachine() {
        const qint64 id = placedOrder();
        QVERIFY(id > 0);
        QCOMPARE(act(m_customer, id, "transition", {{"status", "accepted"}}).status, 403);
        QCOMPARE(act(m_staff, id, "transition", {{"status", "accepted"}}).status, 404);
        // A pending order has to be accepted first; skipping that step is a conflict, and the same
        // call succeeds further down.
        QCOMPARE(act(m_owner, id, "transition", {{"status", "processing"}}).status, 409);
        // Completion cannot be set through a transition here, and it is answered as a bad request
        // rather than as a conflict with the current state.
        QCOMPARE(act(m_owner, id, "transition", {{"status", "completed"}}).status, 400);
        QCOMPARE(act(m_owner, id, "transition", {{"status", "accepted"}}).status, 200);
        // Once the order is accepted, its customer can no longer cancel alone. From then on it
        // takes a request that the institution agrees to, as shown further down.
        QCOMPARE(act(m_customer, id, "transition", {{"status", "cancelled"}, {"note", "x"}}).status,
                 409);
        // The order is accepted but not yet in processing, so there is nothing to deliver. The
        // institution's same kind of request is taken after the next transition.
        QCOMPARE(act(m_owner, id, "request", {{"kind", "delivery"}, {"note", "x"}}).status, 409);
        QCOMPARE(act(m_owner, id, "transition", {{"status", "processing"}}).status, 200);
        QCOMPARE(act(m_owner, id, "request", {{"kind", "delivery"}, {"note", ""}}).status, 400);
        QCOMPARE(act(m_customer, id, "request", {{"kind", "delivery"}, {"note", "x"}}).status, 403);
        QCOMPARE(
            act(m_owner, id, "request", {{"kind", "delivery"}, {"note", QStringLiteral("已交付")}})
                .status,
            201);
        // The delivery request is still undecided, and an order holds one open request at a time,
        // even if the second is of another kind and from the other party.
        const ApiResponse second =
            act(m_customer, id, "request", {{"kind", "cancel"}, {"note", "x"}});
        QCOMPARE(second.status, 409);
        QVERIFY(second.error().contains(QStringLiteral("申请")));
        // The institution made the delivery request, so it cannot accept it itself; the decision
        // belongs to the other side.
        QCOMPARE(act(m_owner, id, "decision", {{"action", "accept"}, {"note", "x"}}).status, 403);
        QCOMPARE(act(m_customer, id, "decision", {{"action", "accept"}, {"note", ""}}).status, 400);
        // A rejection closes the request and leaves the order running, which makes room for the
        // cancel request that follows.
        QCOMPARE(act(m_customer, id, "decision",
                     {{"action", "reject"}, {"note", QStringLiteral("材料不全")}})
                     .status,
                 200);
        QCOMPARE(act(m_customer, id, "request",
                     {{"kind", "cancel"}, {"note", QStringLiteral("不再需要")}})
                     .status,
                 201);
        // The same rule now binds the customer, who made the cancel request.
        QCOMPARE(act(m_customer, id, "decision", {{"action", "accept"}, {"note", "x"}}).status,
                 403);
        // Accepting a cancel request also moves the order to cancelled in the same call, with no
        // separate transition.
        const ApiResponse cancelled =
            act(m_owner, id, "decision", {{"action", "accept"}, {"note", QStringLiteral("同意")}});
        QCOMPARE(cancelled.status, 200);
        const QJsonObject record = cancelled.object();
        QCOMPARE(record.value("status").toString(), QStringLiteral("cancelled"));
        const QJsonArray requests = record.value("requests").toArray();
        QCOMPARE(requests.size(), 2);
        // Requests are listed oldest first: the rejected delivery, then the accepted cancellation.
        // The closed one stays in the record.
        QCOMPARE(requests[0]["status"].toString(), QStringLiteral("rejected"));
        QCOMPARE(requests[1]["status"].toString(), QStringLiteral("accepted"));
        QCOMPARE(requests[1]["actor_id"].toInteger(), m_customerId);
        QCOMPARE(record.value("events").toArray().last()["to_status"].toString(),
                 QStringLiteral("cancelled"));

        // A pending order is cancelled by its customer directly, with a reason.
        const qint64 pending = placedOrder();
        // Without a note the cancellation is a bad request and the order stays pending, so the
        // valid call below can still succeed.
        QCOMPARE(act(m_customer, pending, "transition", {{"status", "cancelled"}}).status, 400);
        QCOMPARE(
            act(m_owner, pending, "transition", {{"status", "cancelled"}, {"note", "x"}}).status,
            403);
        QCOMPARE(act(m_customer, pending, "transition",
                     {{"status", "cancelled"}, {"note", QStringLiteral("下错了")}})
                     .status,
                 200);
    }

    // Works with three orders in three states: the accepted one from the demo data, one cancelled
    // and one left pending. The totals and counts below follow from that.
    void theOrderListFiltersCountsAndShowsStaffTheirOwn() {
        const qint64 cancelled = placedOrder();
        QCOMPARE(act(m_customer, cancelled, "transition", {{"status", "cancelled"}, {"note", "x"}})
                     .status,
                 200);
        const qint64 fresh = placedOrder();
        const auto list = [&](const QString& query, const QString& token) {
            return api().get(QStringLiteral("/orders?") + query, token).object();
        };
        QJsonObject all = list(QStringLiteral("page=1&page_size=20"), m_customer);
        QCOMPARE(all.value("total").toInt(), 3);
        QCOMPARE(all.value("items")[0]["id"].toInteger(), fresh); // newest first
        // The counts come with the list itself, and each of the three states holds one order.
        const QJsonObject stats = all.value("stats").toObject();
        QCOMPARE(stats.value("pending").toInt(), 1);
        QCOMPARE(stats.value("accepted").toInt(), 1);
        QCOMPARE(stats.value("cancelled").toInt(), 1);
        const QJsonObject history =
            list(QStringLiteral("history=1&page=1&page_size=20"), m_customer);
        QCOMPARE(history.value("total").toInt(), 1);
        QCOMPARE(history.value("items")[0]["id"].toInteger(), cancelled);
        // The counts ignore the status choice, so the tiles keep their numbers.
        QCOMPARE(history.value("stats").toObject(), stats);
        QCOMPARE(list(QStringLiteral("status=pending&page=1&page_size=20"), m_customer)
                     .value("total")
                     .toInt(),
                 1);
        // The search text matches one of the three orders, although no status or date narrows the
        // list.
        QCOMPARE(
            list(QStringLiteral("q=YVDEMO&page=1&page_size=20"), m_customer).value("total").toInt(),
            1);
        // Despite its name, this date lies two days ahead. No order is that recent, even where the
        // local date and the UTC date differ by a day, so the filter must leave nothing.
        const QString today = QDateTime::currentDateTime().addDays(2).date().toString(Qt::ISODate);
        QCOMPARE(
            list(QStringLiteral("start_date=") + today + QStringLiteral("&page=1&page_size=20"),
                 m_customer)
                .value("total")
                .toInt(),
            0);
        // A date that cannot be read is refused with 400 and not silently ignored, which would
        // return the unfiltered list.
        QCOMPARE(api().get(QStringLiteral("/orders?start_date=yesterday"), m_customer).status, 400);
        // Three orders at two a page leave one on the second page.
        QCOMPARE(
            list(QStringLiteral("page=2&page_size=2"), m_customer).value("items").toArray().size(),
            1);
        QCOMPARE(list(QStringLiteral("page=1"), m_other).value("total").toInt(), 0);

        // Staff: only assigned orders, and nothing to act on.
        QCOMPARE(list(QStringLiteral("page=1"), m_staff).value("total").toInt(), 0);
        // The same body is sent by three callers in turn, so their different results depend on the
        // sender alone: staff, another institution, then the order's own institution.
        const QJsonObject assign{{"kind", "order"}, {"object_id", fresh}, {"staff_id", m_staffId}};
        QCOMPARE(api().post(QStringLiteral("/provider/assignments"), assign, m_staff).status, 403);
        QCOMPARE(api().post(QStringLiteral("/provider/assignments"), assign, m_otherOwner).status,
                 404);
        QCOMPARE(api().post(QStringLiteral("/provider/assignments"), assign, m_owner).status, 200);
        QCOMPARE(list(QStringLiteral("page=1"), m_staff).value("total").toInt(), 1);
        // An assigned order is visible to staff, hence 403; the state machine test gets 404 for an
        // order that is not assigned to them.
        QCOMPARE(act(m_staff, fresh, "transition", {{"status", "accepted"}}).status, 403);
        // Deactivating the account directly in the database makes the assignment that just
        // succeeded fail, so the staff member's state is checked on each request.
        m_server->execSql(QStringLiteral("UPDATE users SET active = 0 WHERE id = ?"), {m_staffId});
        QCOMPARE(api().post(QStringLiteral("/provider/assignments"), assign, m_owner).status, 400);
    }

    void numbersOutsideTheWholeRangeAreRefused() {
        // Found by the fuzz target of the routing: ids and revisions far past the range of a
        // whole number were converted before their range was checked (undefined behaviour,
        // which clang's sanitizer stops on; its input is in the fuzz seed corpus, which CI
        // runs). Whatever the conversion gives, such numbers are refused.
        const QJsonObject quote = newQuote();
        const qint64 id = quote.value("id").toInteger();
        // JSON numbers are read as doubles, and a qint64 ends near 9.2e18, so this value has no
        // whole-number counterpart to convert to.
        const double huge = 5.5e98;
        const auto post = [this](const QString& path, const QJsonObject& body,
                                 const QString& token) {
            return api().post(path, body, token).status;
        };
        QCOMPARE(post(QStringLiteral("/provider/assignments"),
                      {{"kind", "order"}, {"object_id", huge}, {"staff_id", m_staffId}}, m_owner),
                 400);
        QCOMPARE(post(QStringLiteral("/provider/assignments"),
                      {{"kind", "conversation"}, {"object_id", m_conversation}, {"staff_id", huge}},
                      m_owner),
                 400);
        // A revision out of range is treated like an outdated one and gives 409, whereas an id out
        // of range gives 400.
        QCOMPARE(post(QStringLiteral("/quotes/%1/confirm").arg(id),
                      {{"revision", huge}, {"accepted", true}}, m_customer),
                 409);
        QJsonObject body = quoteBody(QStringLiteral("99"));
        body.insert("customer_id", huge);
        QCOMPARE(post(QStringLiteral("/quotes"), body, m_owner), 400);
        // Both sides confirm first, so the revision is the one thing that can stop the order
        // below.
        confirmBoth(quote);
        // The request is put together by hand because order() takes its revision as qint64 and
        // could not carry this value.
        QCOMPARE(api()
                     .send("POST", QStringLiteral("/orders"),
                           QJsonDocument(QJsonObject{{"quote_id", id}, {"quote_revision", huge}})
                               .toJson(QJsonDocument::Compact),
                           {{"authorization", "Bearer " + m_customer.toUtf8()},
                            {"content-type", "application/json"},
                            {"idempotency-key", "yvn-test-huge"}})
                     .status,
                 409);
        // The same requests with sound numbers still go through.
        QCOMPARE(order(m_customer, id, 1, "yvn-test-sound").status, 201);
    }

    void complaintsNameTheOtherPartyOfTheOrder() {
        const qint64 id = placedOrder();
        // The order is the same in each call; the sender and the reported user vary, which are the
        // two things the server has to match against the order's parties.
        const auto complain = [&](const QString& token, qint64 reported) {
            return api().post(QStringLiteral("/reports"),
                              {{"reported_user_id", reported},
                               {"order_id", id},
                               {"reason_code", "other"},
                               {"description", QStringLiteral("未按约定交付")}},
                              token);
        };
        // Reporting oneself is a bad request even for a party to the order, while an outsider
        // below gets 404 as if the order did not exist.
        QCOMPARE(complain(m_customer, m_customerId).status, 400);
        QCOMPARE(complain(m_other, m_ownerId).status, 404);
        QCOMPARE(complain(m_customer, m_ownerId).status, 201);
        QCOMPARE(complain(m_owner, m_customerId).status, 201);
        // Four complaints were sent and two stored, so the refused ones left no row, and one
        // party's complaint does not block the other's.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM reports WHERE order_id = ?"), {id}),
                 2);
    }
};

// The guiless main runs the tests with a QCoreApplication, which gives them an event loop without
// needing a display. The .moc include after it is needed because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(TstTradeApi)
#include "tst_trade_api.moc"
