// HTTP tests on loopback for the service catalogue, policy content, city lookup, policy
// reminders and subscriptions, the update check, routing refusals and request size caps.

#include "demo_data.h"
#include "test_support.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

using namespace yvn::dev;
using namespace yvn::dev::test;

namespace {

// Query encoding: form components, UTF-8 percent-encoded, space as "+".
QString formEncode(const QList<QPair<QString, QString>>& pairs) {
    // Builds `key=value` parts joined by "&". Those two characters are escaped inside keys and
    // values, so the separators stay unambiguous.
    QStringList parts;
    for (const auto& [key, value] : pairs) {
        const auto encode = [](const QString& text) {
            // Spaces are exempted from percent-encoding and then turned into "+". A real plus sign
            // has already become "%2B" by then, so "a b+c" gives "a+b%2Bc"; replacing the spaces
            // first would escape the new plus signs as well.
            return QString::fromLatin1(text.toUtf8().toPercentEncoding("-_.!~*'() "))
                .replace(QLatin1Char(' '), QLatin1Char('+'));
        };
        parts << encode(key) + QLatin1Char('=') + encode(value);
    }
    return parts.join(QLatin1Char('&'));
}

// The demo data must offer at least one published service in each of these. The check runs in this
// direction only: a category found in the data but missing here does not fail.
const QStringList kAllCategories = {
    QStringLiteral("工商代办"), QStringLiteral("代理记账"), QStringLiteral("商标专利"),
    QStringLiteral("资产评估"), QStringLiteral("法律服务"), QStringLiteral("项目申报"),
    QStringLiteral("企业管理"), QStringLiteral("税务咨询"), QStringLiteral("审计服务"),
    QStringLiteral("上市辅导"), QStringLiteral("天使投资"), QStringLiteral("建筑设计"),
    QStringLiteral("工程监管"), QStringLiteral("工程造价"), QStringLiteral("文化经纪"),
    QStringLiteral("文化传播"), QStringLiteral("演出礼仪"), QStringLiteral("体育经纪"),
    QStringLiteral("教育咨询"), QStringLiteral("出国留学"), QStringLiteral("广告设计"),
    QStringLiteral("广告传播"), QStringLiteral("招标代理"), QStringLiteral("保险代理"),
    QStringLiteral("其他服务"), QStringLiteral("贷款"),     QStringLiteral("担保"),
    QStringLiteral("资质类")};

// Categories of policy items, separate from the service categories above even where a name such as
// "项目申报" occurs in both.
const QStringList kPolicyCategories = {QStringLiteral("招考录用"), QStringLiteral("政府采购"),
                                       QStringLiteral("项目申报"), QStringLiteral("通知公告"),
                                       QStringLiteral("工信"),     QStringLiteral("科技"),
                                       QStringLiteral("财税")};

} // namespace

// All tests share one server, started in initTestCase(), so whatever a test writes stays for the
// tests after it. Most only read; remindersAndSubscriptions() saves a subscription for the staff
// account, which no other test here uses. Tests that need a different configuration start a server
// of their own.
class TstCatalogueApi : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase() because the release settings must be passed in before the start;
    // api() must not be called earlier.
    std::unique_ptr<TestServer> m_server;
    QString m_customerToken;
    ApiClient& api() { return m_server->api(); }

    // Collects the catalogue page by page until a page comes back short. A total that is an exact
    // multiple of 100 costs one more request, which returns an empty page. `extra` is appended to
    // the query as it stands, so it must begin with "&" and already be encoded.
    QJsonArray allServices(const QString& extra = {}) {
        QJsonArray all;
        for (int offset = 0;; offset += 100) {
            const ApiResponse page =
                api().get(QStringLiteral("/services?limit=100&offset=%1%2").arg(offset).arg(extra));
            // A failed page discards what was collected, so callers see an empty list and not a
            // partial one that looks complete.
            if (page.status != 200)
                return {};
            for (const QJsonValue& value : page.array())
                all.append(value);
            // Relies on the server granting 100 entries a page. With a lower cap the first page
            // would already look like the last.
            if (page.array().size() < 100)
                return all;
        }
    }

private slots:
    // The customer's token is fetched once here and reused by the tests, so a failed login stops
    // the run at the start.
    void initTestCase() {
        // Silences the info lines of the server's HTTP log, which would otherwise mix with the
        // test output.
        QLoggingCategory::setFilterRules(QStringLiteral("yvn.devserver.http.info=false"));
        // Publishes a release with build number 19; appVersion() asks with 18 and 19 to stand on
        // either side of that step.
        m_server = std::make_unique<TestServer>([](DevServerConfig& config) {
            config.appRelease.version = QStringLiteral("0.1.17");
            config.appRelease.buildNumber = 19;
            config.appRelease.notes = QStringLiteral("修复若干问题。");
            config.appRelease.sha256 = QString(64, QLatin1Char('a'));
            config.appRelease.downloadUrl = QStringLiteral("/downloads/yorvane-setup-0.1.17.exe");
        });
        QVERIFY(m_server->start());
        m_customerToken = m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        QVERIFY(!m_customerToken.isEmpty());
    }

    // Stops the server while the application object still exists, instead of leaving it to the
    // destructor of the test object.
    void cleanupTestCase() { m_server.reset(); }

    // Walks the whole catalogue as a guest, checking each entry and gathering institutions,
    // categories and cities for the coverage checks at the end.
    void servicesArePublishedOnesOnly() {
        const QJsonArray services = allServices();
        // Also catches a failed request, for which allServices() returns an empty list that the
        // loop below would pass without a single check.
        QVERIFY(services.size() >= 40);
        QSet<QString> institutions;
        QSet<QString> categories;
        QSet<QString> cities;
        for (const QJsonValue& value : services) {
            const QJsonObject service = value.toObject();
            for (const QString& key :
                 {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("category"),
                  QStringLiteral("description"), QStringLiteral("provider_username"),
                  QStringLiteral("provider_name"), QStringLiteral("provider_city"),
                  QStringLiteral("provider_summary"), QStringLiteral("service_regions"),
                  QStringLiteral("is_demo")})
                QVERIFY2(service.contains(key), qPrintable(key));
            // The types are checked explicitly, since toArray() and toBool() would quietly turn a
            // wrong type into an empty list or false.
            QVERIFY(service.value(QStringLiteral("service_regions")).isArray());
            QVERIFY(service.value(QStringLiteral("is_demo")).isBool());
            institutions << service.value(QStringLiteral("provider_username")).toString();
            categories << service.value(QStringLiteral("category")).toString();
            cities << service.value(QStringLiteral("provider_city")).toString();
            // Pending, unlisted and unapproved-institution services never appear.
            const QString title = service.value(QStringLiteral("title")).toString();
            // The demo titles name their own state in brackets: under review, taken down, or
            // belonging to an institution awaiting approval. The check depends on those markers,
            // so new hidden demo services need them too.
            QVERIFY2(!title.contains(QStringLiteral("（审核中）")) &&
                         !title.contains(QStringLiteral("（已下架）")) &&
                         !title.contains(QStringLiteral("（待审核机构）")),
                     qPrintable(title));
        }
        QVERIFY(institutions.size() >= 12);
        // This institution must be absent altogether, not merely have some of its services hidden.
        // The next line, which expects a known one, shows that the set really holds user names.
        QVERIFY(!institutions.contains(QStringLiteral("mingdao_caishui")));
        QVERIFY(institutions.contains(DemoAccounts::kInstitution));
        for (const QString& category : kAllCategories)
            QVERIFY2(categories.contains(category), qPrintable(category));
        // Coverage of a few cities. The region filter test relies on "随州" and "杭州" among them.
        for (const QString& city :
             {QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("杭州"),
              QStringLiteral("成都"), QStringLiteral("随州")})
            QVERIFY2(cities.contains(city), qPrintable(city));
    }

    // Tries each filter alone, then paging. The filter loops are preceded by a check that
    // something was found, because a loop over an empty answer would pass without testing
    // anything.
    void servicesFiltersAndPaging() {
        const ApiResponse category =
            api().get(QStringLiteral("/services?") +
                      formEncode({{QStringLiteral("limit"), QStringLiteral("100")},
                                  {QStringLiteral("offset"), QStringLiteral("0")},
                                  {QStringLiteral("category"), QStringLiteral("法律服务")}}));
        // The status is checked before the content: an error answer holds no array and would
        // otherwise show up merely as "nothing found".
        QCOMPARE(category.status, 200);
        QVERIFY(!category.array().isEmpty());
        for (const QJsonValue& value : category.array())
            QCOMPARE(value[QStringLiteral("category")].toString(), QStringLiteral("法律服务"));

        // Two words separated by a space, sent as "+". Only the status is checked, so the test
        // does not fix how the words are combined.
        const ApiResponse search =
            api().get(QStringLiteral("/services?") +
                      formEncode({{QStringLiteral("q"), QStringLiteral("专利 申请")}}));
        QCOMPARE(search.status, 200);
        const ApiResponse oneWord =
            api().get(QStringLiteral("/services?") +
                      formEncode({{QStringLiteral("q"), QStringLiteral("专利")}}));
        QVERIFY(!oneWord.array().isEmpty());
        for (const QJsonValue& value : oneWord.array()) {
            // A match may lie in any of these four fields, so they are joined before looking for
            // the word.
            const QString text = value[QStringLiteral("title")].toString() +
                                 value[QStringLiteral("description")].toString() +
                                 value[QStringLiteral("category")].toString() +
                                 value[QStringLiteral("provider_name")].toString();
            QVERIFY(text.contains(QStringLiteral("专利")));
        }
        // Form decoding: "+" is a space (trimmed here), "%2B" a plus sign.
        QCOMPARE(api().get(QStringLiteral("/services?q=%E4%B8%93%E5%88%A9+")).array(),
                 oneWord.array());
        // Here the plus sign is part of the search text, and no service contains "专利+". Decoding
        // it to a space would return the same list as the line above.
        QCOMPARE(api().get(QStringLiteral("/services?q=%E4%B8%93%E5%88%A9%2B")).array().size(), 0);
        // Wildcards in a search are plain characters.
        QCOMPARE(api().get(QStringLiteral("/services?q=%25")).array().size(), 0);

        // A region search also finds providers from elsewhere that serve the place.
        const ApiResponse region =
            api().get(QStringLiteral("/services?") +
                      formEncode({{QStringLiteral("region"), QStringLiteral("随州")}}));
        QVERIFY(!region.array().isEmpty());
        for (const QJsonValue& value : region.array()) {
            const QJsonObject service = value.toObject();
            const QJsonArray regions = service.value(QStringLiteral("service_regions")).toArray();
            // A service fits by its provider's own city or by a region it serves: the city itself,
            // the province "湖北" it lies in, or the whole country.
            QVERIFY(service.value(QStringLiteral("provider_city")).toString() ==
                        QStringLiteral("随州") ||
                    regions.contains(QStringLiteral("随州")) ||
                    regions.contains(QStringLiteral("全国")) ||
                    regions.contains(QStringLiteral("湖北")));
        }
        // "杭州市" and "杭州" are the same city.
        QCOMPARE(api()
                     .get(QStringLiteral("/services?") +
                          formEncode({{QStringLiteral("region"), QStringLiteral("杭州市")}}))
                     .array(),
                 api()
                     .get(QStringLiteral("/services?") +
                          formEncode({{QStringLiteral("region"), QStringLiteral("杭州")}}))
                     .array());

        // The filter takes the provider's user name, not the displayed institution name.
        const ApiResponse provider = api().get(QStringLiteral("/services?provider=xihu_ip"));
        QVERIFY(!provider.array().isEmpty());
        for (const QJsonValue& value : provider.array())
            QCOMPARE(value[QStringLiteral("provider_username")].toString(),
                     QStringLiteral("xihu_ip"));

        // Entry 0 of the second page of five must be entry 5 of the full list. This holds only if
        // the server sorts the same way for different page sizes.
        const QJsonArray all = allServices();
        const ApiResponse page = api().get(QStringLiteral("/services?limit=5&offset=5"));
        QCOMPARE(page.array().size(), 5);
        QCOMPARE(page.array().first(), all.at(5));
        // A malformed number or a negative offset is refused, not replaced by a default.
        QCOMPARE(api().get(QStringLiteral("/services?limit=abc")).status, 400);
        QCOMPARE(api().get(QStringLiteral("/services?offset=-1")).status, 400);
        // A limit that is merely too large is cut down, and the request still succeeds.
        QVERIFY(api().get(QStringLiteral("/services?limit=100000")).array().size() <= 200);
        // A logged-in user sees the same catalogue.
        QCOMPARE(api().get(QStringLiteral("/services?limit=5"), m_customerToken).array(),
                 api().get(QStringLiteral("/services?limit=5")).array());
    }

    // Compares the guest's reduced view with the full one, then follows all pages as a logged-in
    // user to check order, links and coverage.
    void contentListForGuestsAndUsers() {
        const ApiResponse guest = api().get(QStringLiteral("/content?limit=50&offset=0"));
        QCOMPARE(guest.status, 200);
        // A full page is needed here: it shows that the guest's limit of 50 is honoured and that
        // first() below has something to return.
        QCOMPARE(guest.array().size(), 50);
        const QJsonObject first = guest.array().first().toObject();
        QVERIFY(first.contains(QStringLiteral("id")) && first.contains(QStringLiteral("title")));
        QVERIFY(!first.contains(QStringLiteral("url"))); // guests read titles only
        QVERIFY(!first.contains(QStringLiteral("summary")));

        const ApiResponse user =
            api().get(QStringLiteral("/content?limit=50&offset=0"), m_customerToken);
        QCOMPARE(user.status, 200);
        // Same request as the guest's, now with a token, so the extra fields come from the login
        // alone.
        const QJsonObject full = user.array().first().toObject();
        for (const QString& key :
             {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("category"),
              QStringLiteral("region"), QStringLiteral("source_name"),
              QStringLiteral("published_at"), QStringLiteral("created_at"),
              QStringLiteral("document_number"), QStringLiteral("summary"), QStringLiteral("url")})
            QVERIFY2(full.contains(key), qPrintable(key));
        // The "T" between date and time shows an ISO 8601 timestamp and not a bare date. The order
        // check below compares these texts directly.
        QVERIFY(full.value(QStringLiteral("published_at")).toString().contains(QLatin1Char('T')));

        // Newest first, 50 a page, at least 120 items over all pages, every category present.
        QSet<qint64> ids;
        // Collected over all pages, since a single page need not contain every category.
        QSet<QString> categories;
        // Kept outside the page loop, so the first item of a page is also compared with the last
        // item of the page before.
        QString previous;
        // The step equals the page size. A larger step would skip items and a smaller one would
        // read some twice.
        for (int offset = 0;; offset += 50) {
            const ApiResponse page = api().get(
                QStringLiteral("/content?limit=50&offset=%1").arg(offset), m_customerToken);
            QCOMPARE(page.status, 200);
            QVERIFY(page.array().size() <= 50);
            for (const QJsonValue& value : page.array()) {
                const QJsonObject item = value.toObject();
                // A set, so an item that appears on two pages counts once and cannot help to reach
                // the 120 expected below.
                ids << item.value(QStringLiteral("id")).toInteger();
                categories << item.value(QStringLiteral("category")).toString();
                const QString published = item.value(QStringLiteral("published_at")).toString();
                // Comparing the texts gives the order in time as long as all timestamps share one
                // format and offset. Equal times are allowed.
                QVERIFY(previous.isEmpty() || published <= previous);
                previous = published;
                const QUrl url(item.value(QStringLiteral("url")).toString());
                QVERIFY(url.isValid() && url.scheme() == QStringLiteral("https"));
                // The leading dot matters: without it a host whose name merely ends in the same
                // letters would pass as a government site.
                QVERIFY2(url.host().endsWith(QStringLiteral(".gov.cn")),
                         qPrintable(url.toString()));
                // Text before an "@" in a link can look like the host while the browser goes
                // elsewhere, so links must not have a user part.
                QVERIFY(url.userInfo().isEmpty());
            }
            // A short page is the last one. If the total is a multiple of 50, the loop ends on an
            // empty page, which the checks above accept.
            if (page.array().size() < 50)
                break;
        }
        QVERIFY(ids.size() >= 120);
        for (const QString& category : kPolicyCategories)
            QVERIFY2(categories.contains(category), qPrintable(category));
        // Limits above one page are cut to 50.
        QCOMPARE(api().get(QStringLiteral("/content?limit=500")).array().size(), 50);
    }

    // Category and region are tested with a login because guests get reduced items; the title
    // search works on the field that guests can see.
    void contentFilters() {
        const ApiResponse category =
            api().get(QStringLiteral("/content?") +
                          formEncode({{QStringLiteral("limit"), QStringLiteral("50")},
                                      {QStringLiteral("offset"), QStringLiteral("0")},
                                      {QStringLiteral("category"), QStringLiteral("财税")}}),
                      m_customerToken);
        QVERIFY(!category.array().isEmpty());
        for (const QJsonValue& value : category.array())
            QCOMPARE(value[QStringLiteral("category")].toString(), QStringLiteral("财税"));

        // Items for a city include those that apply to it from above: its province and the whole
        // country.
        const ApiResponse region =
            api().get(QStringLiteral("/content?") +
                          formEncode({{QStringLiteral("region"), QStringLiteral("杭州")}}),
                      m_customerToken);
        QVERIFY(!region.array().isEmpty());
        QSet<QString> regions;
        for (const QJsonValue& value : region.array())
            regions << value[QStringLiteral("region")].toString();
        // The city's own items must be present, so an answer made up of provincial and national
        // items alone would fail.
        QVERIFY(regions.contains(QStringLiteral("杭州")));
        // No tag outside this chain may appear, for example that of another city in the same
        // province.
        for (const QString& tag : regions)
            QVERIFY2(QStringList(
                         {QStringLiteral("杭州"), QStringLiteral("浙江省"), QStringLiteral("全国")})
                         .contains(tag),
                     qPrintable(tag));

        const ApiResponse search =
            api().get(QStringLiteral("/content?") +
                      formEncode({{QStringLiteral("q"), QStringLiteral("专精特新")}}));
        QVERIFY(!search.array().isEmpty());
        for (const QJsonValue& value : search.array())
            QVERIFY(value[QStringLiteral("title")].toString().contains(QStringLiteral("专精特新")));
        // A search without a match is a success with an empty list, not a 404.
        const ApiResponse nothing =
            api().get(QStringLiteral("/content?") +
                      formEncode({{QStringLiteral("q"), QStringLiteral("没有这样的政策 标题")}}));
        QCOMPARE(nothing.status, 200);
        QCOMPARE(nothing.array().size(), 0);
    }

    void contentItemNeedsLogin() {
        // Guests may list ids but not open the items behind them. Taking the id from the list
        // avoids relying on fixed numbers in the demo data.
        const qint64 id = api()
                              .get(QStringLiteral("/content?limit=1"))
                              .array()
                              .first()[QStringLiteral("id")]
                              .toInteger();
        QCOMPARE(api().get(QStringLiteral("/content/%1").arg(id)).status, 401);
        // A token the server does not know is refused just like a missing one.
        QCOMPARE(
            api().get(QStringLiteral("/content/%1").arg(id), QStringLiteral("stale-token")).status,
            401);
        const ApiResponse item = api().get(QStringLiteral("/content/%1").arg(id), m_customerToken);
        QCOMPARE(item.status, 200);
        QCOMPARE(item.object().value(QStringLiteral("id")).toInteger(), id);
        // The summary is one of the fields withheld from guests in the list, so here it must also
        // have content and not just be present.
        QVERIFY(!item.object().value(QStringLiteral("summary")).toString().isEmpty());
        QVERIFY(QUrl(item.object().value(QStringLiteral("url")).toString())
                    .host()
                    .endsWith(QStringLiteral(".gov.cn")));
        const ApiResponse missing = api().get(QStringLiteral("/content/999999"), m_customerToken);
        QCOMPARE(missing.status, 404);
        QVERIFY(!missing.error().isEmpty());
        // An id that is not a number answers 404, as the path names no item. Malformed query
        // values such as "limit=abc" answer 400 instead.
        QCOMPARE(api().get(QStringLiteral("/content/abc"), m_customerToken).status, 404);
    }

    void locationCity() {
        // Sends the coordinates as JSON numbers and the consent as a boolean. The case with a text
        // latitude at the end therefore has to build its own body.
        const auto locate = [this](double latitude, double longitude, bool consent,
                                   const QString& token) {
            return api().post(QStringLiteral("/location/city"),
                              {{QStringLiteral("latitude"), latitude},
                               {QStringLiteral("longitude"), longitude},
                               {QStringLiteral("consent"), consent}},
                              token);
        };
        // The coordinates need not match a city's reference point exactly; a nearby city is found
        // by its position.
        const ApiResponse hangzhou = locate(30.25, 120.17, true, m_customerToken);
        QCOMPARE(hangzhou.status, 200);
        QCOMPARE(hangzhou.object().value(QStringLiteral("city")).toString(),
                 QStringLiteral("杭州"));
        QCOMPARE(locate(31.69, 113.38, true, m_customerToken)
                     .object()
                     .value(QStringLiteral("city"))
                     .toString(),
                 QStringLiteral("随州"));
        // Far from every city in the table: an empty name.
        const ApiResponse sea = locate(25.0, 130.0, true, m_customerToken);
        // An unknown place is a valid answer with status 200, so a client must handle the empty
        // name and cannot rely on an error.
        QCOMPARE(sea.status, 200);
        QCOMPARE(sea.object().value(QStringLiteral("city")).toString(), QString());
        // Same coordinates as the first request, so the missing consent alone causes the refusal.
        QCOMPARE(locate(30.25, 120.17, false, m_customerToken).status, 400);
        // Latitudes end at 90 degrees, so this value is refused before any city is looked up.
        QCOMPARE(locate(123.0, 120.17, true, m_customerToken).status, 400);
        QCOMPARE(locate(30.25, 120.17, true, QString()).status, 401);
        // "30.2" would be a valid latitude as a number. As text it must be refused and not
        // converted.
        QCOMPARE(api()
                     .post(QStringLiteral("/location/city"),
                           {{QStringLiteral("latitude"), QStringLiteral("30.2")},
                            {QStringLiteral("longitude"), 120.1},
                            {QStringLiteral("consent"), true}},
                           m_customerToken)
                     .status,
                 400);
    }

    // Follows a subscription from its defaults through saving to its effect on the reminders. The
    // staff account is used for writing, which keeps the customer's demo subscription unchanged.
    void remindersAndSubscriptions() {
        QCOMPARE(api().get(QStringLiteral("/me/policy-subscriptions")).status, 401);
        QCOMPARE(api().get(QStringLiteral("/me/policy-reminders?limit=50&offset=0")).status, 401);

        // The demo customer is subscribed since before some items were published.
        const ApiResponse subscription =
            api().get(QStringLiteral("/me/policy-subscriptions"), m_customerToken);
        QCOMPARE(subscription.status, 200);
        // Compared as a JSON value, so a stored 1 sent out as a number would not pass for true.
        QCOMPARE(subscription.object().value(QStringLiteral("enabled")), QJsonValue(true));
        QCOMPARE(subscription.object().value(QStringLiteral("region")).toString(),
                 QStringLiteral("全国"));
        const ApiResponse reminders =
            api().get(QStringLiteral("/me/policy-reminders?limit=50&offset=0"), m_customerToken);
        QCOMPARE(reminders.status, 200);
        QVERIFY(!reminders.array().isEmpty());
        // Reminders have their own short form, with the source under "publisher" where policy
        // items use "source_name".
        const QJsonObject reminder = reminders.array().first().toObject();
        for (const QString& key : {QStringLiteral("id"), QStringLiteral("title"),
                                   QStringLiteral("publisher"), QStringLiteral("published_at")})
            QVERIFY2(reminder.contains(key), qPrintable(key));
        // Each reminder opens as a policy item.
        QCOMPARE(api()
                     .get(QStringLiteral("/content/%1")
                              .arg(reminder.value(QStringLiteral("id")).toInteger()),
                          m_customerToken)
                     .status,
                 200);

        // Another user starts without a subscription, so without reminders.
        const QString staff = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        // A user who has never saved anything gets a complete set of defaults and not a 404, so a
        // client can fill its form from the answer.
        const ApiResponse empty = api().get(QStringLiteral("/me/policy-subscriptions"), staff);
        QCOMPARE(empty.object().value(QStringLiteral("keywords")).toString(), QString());
        QCOMPARE(empty.object().value(QStringLiteral("region")).toString(), QStringLiteral("全国"));
        QCOMPARE(empty.object().value(QStringLiteral("enabled")), QJsonValue(false));

        // `enabled` is deliberately the number 1 here. It is accepted and reads back as true
        // further down.
        const ApiResponse saved =
            api().post(QStringLiteral("/me/policy-subscriptions"),
                       {{QStringLiteral("keywords"), QStringLiteral(" 高新技术，专利 ")},
                        {QStringLiteral("region"), QStringLiteral("杭州")},
                        {QStringLiteral("enabled"), 1}},
                       staff);
        QCOMPARE(saved.status, 200);
        // Read back with a second request, because the answer to the save alone would not prove
        // that anything was stored.
        const ApiResponse reread = api().get(QStringLiteral("/me/policy-subscriptions"), staff);
        // The keywords come back exactly as entered, including the outer spaces and the full-width
        // comma, so no trimming or splitting shows in the stored text.
        QCOMPARE(reread.object().value(QStringLiteral("keywords")).toString(),
                 QStringLiteral(" 高新技术，专利 "));
        QCOMPARE(reread.object().value(QStringLiteral("region")).toString(),
                 QStringLiteral("杭州"));
        QCOMPARE(reread.object().value(QStringLiteral("enabled")), QJsonValue(true));
        // Only items published after switching on are reminded; the archive is not.
        QCOMPARE(api()
                     .get(QStringLiteral("/me/policy-reminders?limit=50&offset=0"), staff)
                     .array()
                     .size(),
                 0);

        // The longest accepted keyword text has at most 1500 characters. An overlong one is
        // refused, not shortened.
        QCOMPARE(api()
                     .post(QStringLiteral("/me/policy-subscriptions"),
                           {{QStringLiteral("keywords"), QString(1501, QLatin1Char('k'))},
                            {QStringLiteral("region"), QStringLiteral("全国")},
                            {QStringLiteral("enabled"), true}},
                           staff)
                     .status,
                 400);
        // Here the keywords are empty, as in the defaults, and the region is the part that is too
        // long at 81 characters.
        QCOMPARE(api()
                     .post(QStringLiteral("/me/policy-subscriptions"),
                           {{QStringLiteral("keywords"), QString()},
                            {QStringLiteral("region"), QString(81, QLatin1Char('r'))},
                            {QStringLiteral("enabled"), true}},
                           staff)
                     .status,
                 400);
        // Accepting 1 for true does not extend to words: a text value is refused, not guessed at.
        QCOMPARE(api()
                     .post(QStringLiteral("/me/policy-subscriptions"),
                           {{QStringLiteral("keywords"), QString()},
                            {QStringLiteral("region"), QStringLiteral("全国")},
                            {QStringLiteral("enabled"), QStringLiteral("yes")}},
                           staff)
                     .status,
                 400);
    }

    // The release comes from initTestCase(). The answer has two parts: `available` compares build
    // numbers, and `latest` describes the release whether or not it is newer.
    void appVersion() {
        const ApiResponse older = api().get(
            QStringLiteral("/app/version?platform=windows&build_number=18"), m_customerToken);
        QCOMPARE(older.status, 200);
        QCOMPARE(older.object().value(QStringLiteral("available")), QJsonValue(true));
        // These values must arrive unchanged from the configuration, including the download path,
        // which stays relative to the server.
        const QJsonObject latest = older.object().value(QStringLiteral("latest")).toObject();
        QCOMPARE(latest.value(QStringLiteral("version")).toString(), QStringLiteral("0.1.17"));
        QCOMPARE(latest.value(QStringLiteral("sha256")).toString(), QString(64, QLatin1Char('a')));
        QCOMPARE(latest.value(QStringLiteral("download_url")).toString(),
                 QStringLiteral("/downloads/yorvane-setup-0.1.17.exe"));
        QVERIFY(!latest.value(QStringLiteral("notes")).toString().isEmpty());

        // Build 19 equals the published one, so only a higher number counts as an update. The
        // request has no token, which shows that guests may ask too.
        const ApiResponse current =
            api().get(QStringLiteral("/app/version?platform=windows&build_number=19"));
        QCOMPARE(current.object().value(QStringLiteral("available")), QJsonValue(false));
        QVERIFY(current.object().value(QStringLiteral("latest")).isObject());
        const ApiResponse other =
            api().get(QStringLiteral("/app/version?platform=android&build_number=1"));
        QCOMPARE(other.object().value(QStringLiteral("available")), QJsonValue(false));
        // isNull() is false for a missing key, so `latest` must be present and explicitly null
        // when there is no release for the platform.
        QVERIFY(other.object().value(QStringLiteral("latest")).isNull());
        QCOMPARE(api().get(QStringLiteral("/app/version?platform=windows&build_number=x")).status,
                 400);
        // Login is optional on this route, but a token that is sent must be valid. The server does
        // not fall back to treating the caller as a guest.
        QCOMPARE(api()
                     .get(QStringLiteral("/app/version?platform=windows&build_number=1"),
                          QStringLiteral("bad"))
                     .status,
                 401);
    }

    // Needs its own server with the default configuration, since the shared one has a release.
    // Build number 0 is older than any real build, so a false here can only mean that there is
    // nothing to offer.
    void nothingPublishedMeansNoUpdate() {
        TestServer bare;
        QVERIFY(bare.start());
        const ApiResponse answer =
            bare.api().get(QStringLiteral("/app/version?platform=windows&build_number=0"));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.object().value(QStringLiteral("available")), QJsonValue(false));
        QVERIFY(answer.object().value(QStringLiteral("latest")).isNull());
    }

    // Refusals made outside the individual routes must also carry an error text, so that clients
    // can treat them like any other failure.
    void routingRefusals() {
        const ApiResponse unknown = api().get(QStringLiteral("/no/such/endpoint"));
        QCOMPARE(unknown.status, 404);
        QVERIFY(!unknown.error().isEmpty());
        // The path exists but not for this method, hence 405 and not the 404 of an unknown path.
        const ApiResponse wrongMethod = api().send("DELETE", QStringLiteral("/services"), {});
        QCOMPARE(wrongMethod.status, 405);
        QVERIFY(!wrongMethod.error().isEmpty());
        // "[1,2]" is valid JSON, so the parser accepts it; the refusal is for not being an object.
        // The token is valid, which rules out a 401.
        const ApiResponse notObject =
            api().send("POST", QStringLiteral("/me/policy-subscriptions"), "[1,2]",
                       {{"authorization", "Bearer " + m_customerToken.toUtf8()}});
        QCOMPARE(notObject.status, 400);
        QVERIFY(!notObject.error().isEmpty());
    }

    void oversizedJsonBodyIsRefused() {
        // Over the 64 KiB of an ordinary route, under the server-wide ceiling.
        QJsonObject body =
            m_server->loginBody(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // 102400 characters against a cap of 65536 bytes. The rest is a valid login, so the size
        // alone is to blame for the refusal.
        body.insert(QStringLiteral("device_name"), QString(100 * 1024, QLatin1Char('d')));
        const ApiResponse tooLarge = api().post(QStringLiteral("/login"), body);
        QCOMPARE(tooLarge.status, 413);
        QVERIFY(!tooLarge.error().isEmpty());
    }

    // Speaks raw HTTP, because an ordinary client would work out Content-Length itself and could
    // not announce a body that it never sends.
    void socketBodyCapRefusesBeforeBuffering() {
        // The server runs in this thread, so the raw sockets below wait by spinning the event
        // loop (QTRY_*), never with the blocking waitFor* calls.
        const auto exchange = [this](const QByteArray& request) {
            // A new connection for each request, so an answer cannot be mixed with the remains of
            // an earlier one.
            QTcpSocket socket;
            QByteArray answer;
            QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                             [&] { answer += socket.readAll(); });
            // Connecting is asynchronous. The request written next is held in the socket's buffer
            // and goes out once the connection is up.
            socket.connectToHost(QHostAddress::LocalHost, m_server->port());
            socket.write(request);
            (void)QTest::qWaitFor(
                [&] { return answer.contains("\r\n\r\n{") && answer.endsWith('}'); }, 5000);
            // On a timeout this returns whatever has arrived, possibly nothing. The callers then
            // fail on the status line and print the text.
            return answer;
        };
        // A declared body far over the ceiling is refused from the headers alone.
        const QByteArray tooLarge =
            exchange("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n{");
        // One gibibyte is announced but a single byte sent. A server waiting for the rest would
        // never answer, and the exchange would run into its 5 second limit.
        QVERIFY2(tooLarge.startsWith("HTTP/1.1 413"), tooLarge.constData());
        // Even this early refusal has the JSON error body that the routes use.
        QVERIFY(tooLarge.contains("\"error\""));

        // A chunked request does not say how long it will be, so there is no length to hold
        // against the cap. It is refused with 411, which asks for a Content-Length.
        const QByteArray chunked = exchange(
            "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
        QVERIFY2(chunked.startsWith("HTTP/1.1 411"), chunked.constData());

        // Naming an upgrade does not lift the cap: the body would otherwise be buffered whole.
        const QByteArray upgrade =
            exchange("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                     "Upgrade: websocket\r\nContent-Length: 1073741824\r\n\r\n{");
        QVERIFY2(upgrade.startsWith("HTTP/1.1 413"), upgrade.constData());

        // The server keeps serving afterwards.
        QCOMPARE(api().get(QStringLiteral("/health")).status, 200);
    }
};

// The application object provides the event loop in which both the server and its clients run; no
// window system is needed.
QTEST_GUILESS_MAIN(TstCatalogueApi)
#include "tst_catalogue_api.moc"
