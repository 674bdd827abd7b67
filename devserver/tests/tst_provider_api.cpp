// HTTP tests on loopback for the institution workbench: own services, profile, location,
// qualification documents and submission, and the staff accounts with their access limits.

#include "demo_data.h"
#include "test_support.h"

#include <QAbstractSocket>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using namespace yvn::dev;
using namespace yvn::dev::test;

namespace {

// Builds the JSON body that the attachment route takes. The content travels as base64 text, so
// bytes of any value survive in JSON, and fromLatin1 is enough because base64 output is plain
// ASCII. The kind defaults to "file", the value used by the rows that are accepted.
QJsonObject upload(const QString& filename, const QByteArray& content,
                   const QString& kind = QStringLiteral("file")) {
    return QJsonObject{{QStringLiteral("filename"), filename},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("content_base64"), QString::fromLatin1(content.toBase64())}};
}

// Linear search by "id". A missing entry comes back as an empty object, so callers test absence
// with isEmpty(), while a value() lookup on it gives an undefined value that fails the following
// QCOMPARE instead of crashing. An entry without a numeric id reads as 0, so an id of 0 from a
// failed creation must be caught before it is searched for.
QJsonObject findById(const QJsonArray& list, qint64 id) {
    for (const QJsonValue& entry : list) {
        if (entry[QStringLiteral("id")].toInteger() == id)
            return entry.toObject();
    }
    return {};
}

} // namespace

// Each test talks to the server over HTTP as the demo institution's owner and then reads the state
// back through a second request, so a status code alone is seldom the whole check. Direct SQL
// stands in for the reviewer, who has no route in these tests. The helpers sit outside "private
// slots" because Qt Test runs the slots there as test cases.
class TstProviderApi : public ServerTestCase {
    Q_OBJECT

private:
    // Session token of the institution's owner, set by prepare(). It is bound to the server that
    // issued it, so a test that replaces m_server must log in again and overwrite it.
    QString m_owner;
    // Creates a listed service and returns its id, or 0 when the answer carries none. A status
    // other than 201 is logged and does not end the test, because a QCOMPARE in here would return
    // from the helper and not from its caller. Two tests compare or assert on the id for that
    // reason.
    qint64 addService(const QString& title) {
        const ApiResponse added =
            api().post(QStringLiteral("/provider/services"),
                       {{QStringLiteral("title"), title},
                        {QStringLiteral("description"), QStringLiteral("说明")},
                        {QStringLiteral("category"), QStringLiteral("企业服务")},
                        {QStringLiteral("active"), true}},
                       m_owner);
        if (added.status != 201)
            qWarning() << added.status << added.error();
        return added.object().value(QStringLiteral("id")).toInteger();
    }

    // Creates a member of m_owner's institution and returns the answer's object. A refusal yields
    // an empty object, whose "id" then reads as 0, so callers can chain value("id").toInteger()
    // without a check in between. The password given here is a temporary one that the member is
    // told to replace after login.
    QJsonObject addStaff(const QString& username, const QString& password) {
        const ApiResponse added =
            api().post(QStringLiteral("/provider/staff"),
                       {{QStringLiteral("username"), username},
                        {QStringLiteral("display_name"), QStringLiteral("客服小周")},
                        {QStringLiteral("temporary_password"), password}},
                       m_owner);
        return added.status == 201 ? added.object() : QJsonObject();
    }

    // The tests below use m_owner without logging in themselves, so this has to run before the
    // test body. An empty token means the login failed, and checking it here reports that cause
    // instead of a string of refused calls later.
    void prepare() override {
        m_owner = m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        QVERIFY(!m_owner.isEmpty());
    }

private slots:
    void serviceLifeKeepsListingAndSendsEditsBackToReview() {
        const qint64 id = addService(QStringLiteral("新公司注册"));
        QVERIFY(id > 0);
        QJsonObject service =
            findById(api().get(QStringLiteral("/provider/services"), m_owner).array(), id);
        // A new service is listed by its owner's choice and still waits for review. The two fields
        // are independent, and the rest of the test moves one at a time to show it.
        QCOMPARE(service.value(QStringLiteral("active")), QJsonValue(true));
        QCOMPARE(service.value(QStringLiteral("review_status")).toString(),
                 QStringLiteral("pending"));

        // The reviewer approves it; a listing toggle leaves the review alone.
        m_server->execSql(QStringLiteral("UPDATE services SET review_status = 'approved'"
                                         " WHERE id = ?"),
                          {id});
        // The same path takes a partial body with just "active" and a full body with the content
        // fields. The partial form must leave title, description, category and review status as
        // they are.
        const QString path = QStringLiteral("/provider/services/%1").arg(id);
        QCOMPARE(api().post(path, {{QStringLiteral("active"), false}}, m_owner).status, 200);
        service = findById(api().get(QStringLiteral("/provider/services"), m_owner).array(), id);
        QCOMPARE(service.value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(service.value(QStringLiteral("review_status")).toString(),
                 QStringLiteral("approved"));

        // Saving the same content keeps the review; changed content goes back to it.
        const QJsonObject same{{QStringLiteral("title"), QStringLiteral(" 新公司注册 ")},
                               {QStringLiteral("description"), QStringLiteral("说明")},
                               {QStringLiteral("category"), QStringLiteral("企业服务")},
                               {QStringLiteral("active"), false}};
        // The title in this body has a space on both sides. It has to be trimmed before it is
        // compared with the stored one, otherwise " 新公司注册 " would count as an edit and throw away
        // the approval. "active" repeats the current false, so nothing differs at all.
        QCOMPARE(api().post(path, same, m_owner).status, 200);
        service = findById(api().get(QStringLiteral("/provider/services"), m_owner).array(), id);
        QCOMPARE(service.value(QStringLiteral("review_status")).toString(),
                 QStringLiteral("approved"));
        // Copying the unchanged body and replacing one field makes the description the sole cause
        // of the return to "pending".
        QJsonObject edited = same;
        edited.insert(QStringLiteral("description"), QStringLiteral("新的说明"));
        QCOMPARE(api().post(path, edited, m_owner).status, 200);
        service = findById(api().get(QStringLiteral("/provider/services"), m_owner).array(), id);
        QCOMPARE(service.value(QStringLiteral("review_status")).toString(),
                 QStringLiteral("pending"));
        // Going back to review must not list the service again: it was switched off earlier and
        // stays off.
        QCOMPARE(service.value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(service.value(QStringLiteral("description")).toString(),
                 QStringLiteral("新的说明"));

        // Another institution's owner cannot see or change it.
        const QString other = m_server->login(QStringLiteral("jinghua_caishui"),
                                              DemoAccounts::kOtherInstitutionPassword);
        // The answer is 404 and not 403, so a foreign id looks the same as one that does not
        // exist. Staff and customers get 403 instead, because for them the whole route is closed
        // whatever the id.
        QCOMPARE(api().post(path, {{QStringLiteral("active"), true}}, other).status, 404);
        QVERIFY(
            findById(api().get(QStringLiteral("/provider/services"), other).array(), id).isEmpty());
    }

    // Pairs of rows sit on both sides of each limit: the longest accepted value and the same plus
    // one. A change of a limit in the server has to be matched here in both rows of its pair.
    void serviceFieldLimits_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("status");
        QTest::newRow("title 120") << "title" << 120 << 201;
        QTest::newRow("title 121") << "title" << 121 << 400;
        QTest::newRow("description 4000") << "description" << 4000 << 201;
        QTest::newRow("description 4001") << "description" << 4001 << 400;
        QTest::newRow("category 80") << "category" << 80 << 201;
        QTest::newRow("category 81") << "category" << 81 << 400;
    }

    void serviceFieldLimits() {
        QFETCH(QString, key);
        QFETCH(int, length);
        QFETCH(int, status);
        // The title is present from the start because the rows for description and category do not
        // supply one. In the title rows the insert below replaces it, since a QJsonObject holds
        // one value per key.
        QJsonObject body{{QStringLiteral("title"), QStringLiteral("代理记账")},
                         {QStringLiteral("active"), true}};
        // The filler is one UTF-16 unit but three bytes in UTF-8, so the limits are shown to count
        // characters and not bytes. With 120 of them the title takes 360 bytes and is still
        // accepted, and 4000 in the description take 12000.
        body.insert(key, QString(length, QChar(0x8bb0)));
        QCOMPARE(api().post(QStringLiteral("/provider/services"), body, m_owner).status, status);
    }

    // Numbers and strings are refused for "active", on update as well as on creation.
    // QJsonValue::toBool() returns its default, false, for a value that is not a boolean, so
    // without a type check the number 1 would quietly unlist the service instead of listing it.
    void serviceActiveMustBeBoolean() {
        const qint64 id = addService(QStringLiteral("商标注册"));
        const ApiResponse answer = api().post(QStringLiteral("/provider/services/%1").arg(id),
                                              {{QStringLiteral("active"), 1}}, m_owner);
        QCOMPARE(answer.status, 400);
        QCOMPARE(api()
                     .post(QStringLiteral("/provider/services"),
                           {{QStringLiteral("title"), QStringLiteral("x")},
                            {QStringLiteral("active"), QStringLiteral("true")}},
                           m_owner)
                     .status,
                 400);
    }

    void ownerRoutesRefuseStaffAndCustomers() {
        const QString staff = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        const QString customer =
            m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        QVERIFY(!staff.isEmpty() && !customer.isEmpty());
        const qint64 service = addService(QStringLiteral("税务咨询"));
        // The member is created before the loop so that the three staff routes name an account
        // that exists. With an invented id, a 404 could hide whether the role was checked.
        const qint64 member =
            addStaff(QStringLiteral("vendor_helper"), QStringLiteral("Helper-Temp-2025"))
                .value(QStringLiteral("id"))
                .toInteger();
        // Owner routes of the workbench, with real ids filled in where a path needs one. A new
        // route meant for owners belongs in this list too, as nothing else in this test finds it.
        const QList<QPair<QByteArray, QString>> routes = {
            {"GET", QStringLiteral("/provider/services")},
            {"POST", QStringLiteral("/provider/services")},
            {"POST", QStringLiteral("/provider/services/%1").arg(service)},
            {"GET", QStringLiteral("/provider/profile")},
            {"POST", QStringLiteral("/provider/location")},
            {"GET", QStringLiteral("/provider/qualification/attachments")},
            {"POST", QStringLiteral("/provider/qualification/attachments")},
            {"POST", QStringLiteral("/provider/qualification")},
            {"GET", QStringLiteral("/provider/staff")},
            {"POST", QStringLiteral("/provider/staff")},
            {"POST", QStringLiteral("/provider/staff/%1/reset-password").arg(member)},
            {"POST", QStringLiteral("/provider/staff/%1/disable").arg(member)},
            {"POST", QStringLiteral("/provider/staff/%1/enable").arg(member)},
        };
        // One body serves all the POST routes and fits some of them badly: the location route
        // finds no city and the upload route no content. The role therefore has to be checked
        // before the body, or those routes could answer 400 instead of 403. Where the body does
        // fit, it would cause a visible change, which the end of the test looks for.
        const QJsonObject body{
            {QStringLiteral("title"), QStringLiteral("x")},
            {QStringLiteral("active"), false},
            {QStringLiteral("temporary_password"), QStringLiteral("Another-Temp-2025")}};
        for (const QString& token : {staff, customer}) {
            for (const auto& [method, path] : routes) {
                const ApiResponse answer =
                    method == "GET" ? api().get(path, token) : api().post(path, body, token);
                // QVERIFY2 prints the path, because a bare status mismatch inside the two loops
                // would not tell which route let the caller in.
                QVERIFY2(answer.status == 403, qPrintable(path));
            }
        }
        // Nothing was changed by the refused calls.
        const QJsonObject kept =
            findById(api().get(QStringLiteral("/provider/services"), m_owner).array(), service);
        // The refused update carried "active": false, so true here proves that it was not applied
        // before the refusal.
        QCOMPARE(kept.value(QStringLiteral("active")), QJsonValue(true));
        // This login covers two refused calls at once: it would fail if the reset had replaced the
        // password with "Another-Temp-2025", and also if the account had been left disabled.
        QCOMPARE(
            m_server->login(QStringLiteral("vendor_helper"), QStringLiteral("Helper-Temp-2025"))
                .isEmpty(),
            false);
    }

    void locationIsStoredInOrderAndCapped() {
        // The five entries cover the three clean-up rules together. " 成都 " is trimmed, the empty
        // entry is dropped, and the second "成都" equals the first once that is trimmed, so it goes
        // as well. Three regions remain in the order of their first appearance, which means
        // trimming has to come before the search for duplicates.
        QJsonArray regions{QStringLiteral(" 成都 "), QStringLiteral("重庆"), QStringLiteral(""),
                           QStringLiteral("成都"), QStringLiteral("全国")};
        QCOMPARE(api()
                     .post(QStringLiteral("/provider/location"),
                           {{QStringLiteral("city"), QStringLiteral(" 成都 ")},
                            {QStringLiteral("service_regions"), regions}},
                           m_owner)
                     .status,
                 200);
        QJsonObject profile = api().get(QStringLiteral("/provider/profile"), m_owner).object();
        QCOMPARE(profile.value(QStringLiteral("city")).toString(), QStringLiteral("成都"));
        QCOMPARE(
            profile.value(QStringLiteral("service_regions")).toArray(),
            (QJsonArray{QStringLiteral("成都"), QStringLiteral("重庆"), QStringLiteral("全国")}));

        QJsonArray many;
        // The 51 names run from 城市0 to 城市50 and all differ. Equal names would be merged and might
        // bring the list back under the limit of 50, and the test would no longer reach it.
        for (int i = 0; i < 51; ++i)
            many.append(QStringLiteral("城市%1").arg(i));
        const ApiResponse tooMany = api().post(
            QStringLiteral("/provider/location"),
            {{QStringLiteral("city"), QString()}, {QStringLiteral("service_regions"), many}},
            m_owner);
        QCOMPARE(tooMany.status, 400);
        QVERIFY(tooMany.error().contains(QStringLiteral("50")));
        // An empty city and an empty list are valid input and clear what the first call stored.
        // They must not be read as "leave unchanged", unlike the empty names in a staff password
        // reset.
        QCOMPARE(api()
                     .post(QStringLiteral("/provider/location"),
                           {{QStringLiteral("city"), QString()},
                            {QStringLiteral("service_regions"), QJsonArray()}},
                           m_owner)
                     .status,
                 200);
        profile = api().get(QStringLiteral("/provider/profile"), m_owner).object();
        QCOMPARE(profile.value(QStringLiteral("city")).toString(), QString());
        QVERIFY(profile.value(QStringLiteral("service_regions")).toArray().isEmpty());
    }

    // Rows for the size limit, the file name and the kind. In the refused rows "stored" is empty
    // and is not read. In the row with folders both kinds of slash are cut off, the upper-case
    // extension passes, and its spelling is kept in the stored name.
    void qualificationUpload_data() {
        QTest::addColumn<QString>("filename");
        // Qt Test checks the type of each streamed value against its column, so the sizes in the
        // rows need the qint64 cast; a plain literal would be an int and stop the run.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stored");
        // 8388608 is 8 * 1024 * 1024 and counts the decoded bytes. As base64 the same content is
        // 11184812 characters long, so the body limit of this route has to be well above the limit
        // for the file.
        QTest::newRow("exactly 8 MiB")
            << "licence.pdf" << qint64(8388608) << "file" << 201 << "licence.pdf";
        QTest::newRow("one byte more") << "licence.pdf" << qint64(8388609) << "file" << 400 << "";
        QTest::newRow("folders dropped")
            << "..\\..\\etc/证照.PNG" << qint64(10) << "file" << 201 << "证照.PNG";
        QTest::newRow("extension not allowed") << "run.exe" << qint64(10) << "file" << 400 << "";
        QTest::newRow("no extension") << "licence" << qint64(10) << "file" << 400 << "";
        QTest::newRow("image kind") << "a.png" << qint64(10) << "image" << 400 << "";
        QTest::newRow("empty") << "a.txt" << qint64(0) << "file" << 400 << "";
    }

    void qualificationUpload() {
        QFETCH(QString, filename);
        QFETCH(qint64, size);
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, stored);
        // The content is a run of the letter q whatever the extension says, and "licence.pdf" is
        // accepted with it. Acceptance thus depends on name, size and kind, and not on what the
        // bytes look like.
        const ApiResponse answer =
            api().post(QStringLiteral("/provider/qualification/attachments"),
                       upload(filename, QByteArray(size, 'q'), kind), m_owner);
        QCOMPARE(answer.status, status);
        // The list is read for refused uploads too, so that a file stored before the refusal would
        // show up. Both branches below count on a list that is empty when the row starts.
        const QJsonArray listed =
            api().get(QStringLiteral("/provider/qualification/attachments"), m_owner).array();
        if (status == 201) {
            QCOMPARE(answer.object().value(QStringLiteral("filename")).toString(), stored);
            QCOMPARE(listed.size(), 1);
            QCOMPARE(listed.first()[QStringLiteral("filename")].toString(), stored);
            QCOMPARE(listed.first()[QStringLiteral("size")].toInteger(), size);
            // The list carries name and size without the content; otherwise one listing could
            // return many megabytes.
            QVERIFY(!listed.first().toObject().contains(QStringLiteral("content_base64")));
        } else {
            QVERIFY(listed.isEmpty());
        }
    }

    void uploadRejectsBadBase64AndOnlyItsRouteTakesLargeBodies() {
        QJsonObject body = upload(QStringLiteral("a.txt"), "hello");
        // The asterisk is not in the base64 alphabet. QByteArray::fromBase64 skips such characters
        // by default, so a lenient decode would accept this text and store a file; the 400
        // requires strict decoding.
        body.insert(QStringLiteral("content_base64"), QStringLiteral("aGVsbG8*"));
        QCOMPARE(
            api().post(QStringLiteral("/provider/qualification/attachments"), body, m_owner).status,
            400);
        // A large body is refused on any other route of the workbench.
        QJsonObject large{{QStringLiteral("city"), QString(70 * 1024, QLatin1Char('a'))}};
        QCOMPARE(api().post(QStringLiteral("/provider/location"), large, m_owner).status, 413);
    }

    void qualificationSubmission() {
        // The valid body is built first, and each refused variant is a copy with one thing wrong,
        // so each status has a single cause. The variants are sent before the valid body because
        // the status check in between has to show that none of them started a review.
        QJsonObject body = m_server->consentBody();
        body.insert(QStringLiteral("organization_name"), QStringLiteral(" 云帆企业服务有限公司 "));
        body.insert(QStringLiteral("qualification_summary"), QStringLiteral("代理记账许可"));
        body.insert(QStringLiteral("expires_at"), QString());

        QJsonObject unticked = body;
        unticked.insert(QStringLiteral("terms_accepted"), false);
        QCOMPARE(api().post(QStringLiteral("/provider/qualification"), unticked, m_owner).status,
                 400);
        // A digest that does not match means consent to another text than the current one. That is
        // a conflict, 409, and not a malformed body, so a client can tell that it should fetch the
        // documents again.
        QJsonObject stale = body;
        QJsonObject digests = stale.value(QStringLiteral("document_digests")).toObject();
        digests.insert(QStringLiteral("authentication"), QStringLiteral("00"));
        // toObject() returns a copy, so the changed digests have to be put back or the body would
        // still be valid.
        stale.insert(QStringLiteral("document_digests"), digests);
        QCOMPARE(api().post(QStringLiteral("/provider/qualification"), stale, m_owner).status, 409);
        QJsonObject badDate = body;
        // The date has the right form but does not exist, so a check of the pattern alone would
        // let it pass.
        badDate.insert(QStringLiteral("expires_at"), QStringLiteral("2026-02-30"));
        QCOMPARE(api().post(QStringLiteral("/provider/qualification"), badDate, m_owner).status,
                 400);
        QJsonObject profile = api().get(QStringLiteral("/provider/profile"), m_owner).object();
        const QString before = profile.value(QStringLiteral("qualification_status")).toString();
        // Without this the "pending" after the valid submission would prove nothing, as it might
        // have been there before or come from one of the refused calls.
        QVERIFY(before != QLatin1String("pending"));

        QCOMPARE(api().post(QStringLiteral("/provider/qualification"), body, m_owner).status, 200);
        profile = api().get(QStringLiteral("/provider/profile"), m_owner).object();
        QCOMPARE(profile.value(QStringLiteral("qualification_status")).toString(),
                 QStringLiteral("pending"));
        QCOMPARE(profile.value(QStringLiteral("organization_name")).toString(),
                 QStringLiteral("云帆企业服务有限公司"));
        // The empty expiry date is accepted and read back as empty, in contrast to the impossible
        // date above.
        QCOMPARE(profile.value(QStringLiteral("expires_at")).toString(), QString());
    }

    void approveAllStandsInForTheReview() {
        // Assigning the new server destroys the one that prepare() logged in to, together with its
        // sessions. It has to be started and m_owner fetched again before the first call.
        m_server =
            std::make_unique<TestServer>([](DevServerConfig& config) { config.approveAll = true; });
        QVERIFY(m_server->start());
        m_owner = m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        const qint64 id = addService(QStringLiteral("审计服务"));
        QCOMPARE(findById(api().get(QStringLiteral("/provider/services"), m_owner).array(), id)
                     .value(QStringLiteral("review_status"))
                     .toString(),
                 QStringLiteral("approved"));
        // This body leaves out the summary and the expiry date, and the submission still succeeds,
        // so neither is required.
        QJsonObject body = m_server->consentBody();
        body.insert(QStringLiteral("organization_name"), QStringLiteral("云帆"));
        QCOMPARE(api().post(QStringLiteral("/provider/qualification"), body, m_owner).status, 200);
        QCOMPARE(api()
                     .get(QStringLiteral("/provider/profile"), m_owner)
                     .object()
                     .value(QStringLiteral("qualification_status"))
                     .toString(),
                 QStringLiteral("approved"));
        // The approved, listed service of an approved institution is public.
        bool listed = false;
        // The request carries no token, as a visitor's would. The filter by provider and the high
        // limit keep the new service from being pushed off the page by other entries.
        for (const QJsonValue& service :
             api().get(QStringLiteral("/services?provider=vendor_demo&limit=200")).array())
            listed = listed || service[QStringLiteral("id")].toInteger() == id;
        QVERIFY(listed);
    }

    void staffAccountsLife() {
        // "Short-25" mixes upper case, lower case, digits and a hyphen just like the accepted
        // "Zhou-Temp-2025". What sets it apart is its length, 8 characters against 14.
        const ApiResponse shortPassword =
            api().post(QStringLiteral("/provider/staff"),
                       {{QStringLiteral("username"), QStringLiteral("vendor_zhou")},
                        {QStringLiteral("display_name"), QStringLiteral("客服小周")},
                        {QStringLiteral("temporary_password"), QStringLiteral("Short-25")}},
                       m_owner);
        QCOMPARE(shortPassword.status, 400);
        QVERIFY(!shortPassword.error().isEmpty());

        const QJsonObject added =
            addStaff(QStringLiteral("vendor_zhou"), QStringLiteral("Zhou-Temp-2025"));
        const qint64 id = added.value(QStringLiteral("id")).toInteger();
        QVERIFY(id > 0);
        // Staff entries give "active" as the number 1 or 0, while services use a boolean.
        // QJsonValue compares the type as well, so the two forms cannot be swapped in these
        // checks.
        QCOMPARE(added.value(QStringLiteral("active")), QJsonValue(1));
        // User names are compared without regard to case: VENDOR_ZHOU collides with the
        // vendor_zhou just created. The password is a valid one, so the name is what causes the
        // 409.
        QCOMPARE(
            api()
                .post(QStringLiteral("/provider/staff"),
                      {{QStringLiteral("username"), QStringLiteral("VENDOR_ZHOU")},
                       {QStringLiteral("display_name"), QStringLiteral("重名")},
                       {QStringLiteral("temporary_password"), QStringLiteral("Zhou-Temp-2025")}},
                      m_owner)
                .status,
            409);

        // The member's first login must replace the temporary password.
        ApiResponse login = api().post(
            QStringLiteral("/login"),
            m_server->loginBody(QStringLiteral("vendor_zhou"), QStringLiteral("Zhou-Temp-2025")));
        QCOMPARE(login.status, 200);
        QJsonObject user = login.object().value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("must_change_password")), QJsonValue(true));
        // The member is tied to the institution through the owner's user id, which is read from
        // /me so that no demo id is written into the test.
        QCOMPARE(
            user.value(QStringLiteral("institution_owner_id")).toInteger(),
            api().get(QStringLiteral("/me"), m_owner).object()[QStringLiteral("id")].toInteger());
        // Kept from before the reset, to show afterwards that a session opened with the old
        // password has ended.
        const QString memberToken = login.object().value(QStringLiteral("token")).toString();

        // A reset sends the names empty; only the password changes and old sessions end.
        QCOMPARE(
            api()
                .post(QStringLiteral("/provider/staff/%1/reset-password").arg(id),
                      {{QStringLiteral("username"), QString()},
                       {QStringLiteral("display_name"), QString()},
                       {QStringLiteral("temporary_password"), QStringLiteral("Zhou-Reset-2025")}},
                      m_owner)
                .status,
            200);
        QCOMPARE(api().get(QStringLiteral("/me"), memberToken).status, 401);
        QJsonObject listed = findById(api()
                                          .get(QStringLiteral("/provider/staff"), m_owner)
                                          .object()
                                          .value(QStringLiteral("items"))
                                          .toArray(),
                                      id);
        QCOMPARE(listed.value(QStringLiteral("username")).toString(),
                 QStringLiteral("vendor_zhou"));
        QCOMPARE(listed.value(QStringLiteral("display_name")).toString(),
                 QStringLiteral("客服小周"));
        login = api().post(
            QStringLiteral("/login"),
            m_server->loginBody(QStringLiteral("vendor_zhou"), QStringLiteral("Zhou-Reset-2025")));
        QCOMPARE(login.status, 200);
        // The owner knows the new password as well, so a reset must leave the member with the duty
        // to change it.
        QCOMPARE(login.object()[QStringLiteral("user")][QStringLiteral("must_change_password")],
                 QJsonValue(true));

        // Another owner cannot touch this member.
        const QString other = m_server->login(QStringLiteral("jinghua_caishui"),
                                              DemoAccounts::kOtherInstitutionPassword);
        QCOMPARE(api().post(QStringLiteral("/provider/staff/%1/disable").arg(id), {}, other).status,
                 404);
        QVERIFY(findById(api()
                             .get(QStringLiteral("/provider/staff"), other)
                             .object()
                             .value(QStringLiteral("items"))
                             .toArray(),
                         id)
                    .isEmpty());
    }

    // Disabling has to cut off the member in three places: the open socket, the session token and
    // the next login. Enabling then has to make a fresh login possible again.
    void disablingEndsSessionsAndSockets() {
        const QString member = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        const qint64 id =
            api().get(QStringLiteral("/me"), member).object()[QStringLiteral("id")].toInteger();
        QWebSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server->port())));
        request.setRawHeader("authorization", "Bearer " + member.toUtf8());
        // The spy is set up before open() so that the first frame cannot be missed. Waiting for
        // that frame also makes the connection count below reliable, as the server has accepted
        // the socket by then.
        QSignalSpy frames(&socket, &QWebSocket::textMessageReceived);
        socket.open(request);
        QVERIFY(frames.wait(5000));
        QCOMPARE(m_server->server().realtimeConnectionCount(), 1);

        QCOMPARE(
            api().post(QStringLiteral("/provider/staff/%1/disable").arg(id), {}, m_owner).status,
            200);
        // The close reaches the client through the event loop, so the state is polled; a plain
        // compare right after the POST could still see the socket connected.
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(api().get(QStringLiteral("/me"), member).status, 401);
        QCOMPARE(findById(api()
                              .get(QStringLiteral("/provider/staff"), m_owner)
                              .object()
                              .value(QStringLiteral("items"))
                              .toArray(),
                          id)
                     .value(QStringLiteral("active")),
                 QJsonValue(0));
        // The password is correct here, so the answer is 403 for a closed account, distinct from
        // the 401 that the ended session gets.
        QCOMPARE(api()
                     .post(QStringLiteral("/login"),
                           m_server->loginBody(DemoAccounts::kStaff, DemoAccounts::kStaffPassword))
                     .status,
                 403);

        QCOMPARE(
            api().post(QStringLiteral("/provider/staff/%1/enable").arg(id), {}, m_owner).status,
            200);
        QVERIFY(!m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword).isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc code has to be included after it.
// The guiless main creates a QCoreApplication, whose event loop the sockets and signal spies need.
QTEST_GUILESS_MAIN(TstProviderApi)
#include "tst_provider_api.moc"
