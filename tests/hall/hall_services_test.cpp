// Loading services, the services page and the institution page against the test backend.
#include "gui_driver.h"
#include "hall/city_picker_dialog.h"
#include "hall/fitted_list_view.h"
#include "hall/institution_group_model.h"
#include "hall/institution_page.h"
#include "hall/services_view.h"
#include "hall_test_support.h"
#include "ui/list_failure_card.h"

#include "ui/section_header.h"
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace yvn;
using namespace yvn::test;

// The loader in the state turns region, search and category into a query, keeps the returned
// services and tracks whether more are to come; the services view and the institution page show
// the result. Some tests call the loader directly and read the state's fields, others build a view
// on that state or open a page and click through it. Requests recorded by the test backend show
// what was really asked for. Loads run as coroutines, so a test waits for done before it reads the
// outcome, except where overlapping loads are the point.
class HallServicesTest : public QObject {
    Q_OBJECT
private slots:
    void filtersMakeTheQuery_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("expected");
        // 全国 stands for the whole country and adds no region parameter. The parameters have a
        // fixed order because the query is compared as text.
        QTest::newRow("whole country, no filters")
            << "全国"
            << ""
            << "" << query({{"limit", "100"}, {"offset", "0"}});
        QTest::newRow("city last")
            << "杭州"
            << ""
            << "" << query({{"limit", "100"}, {"offset", "0"}, {"region", "杭州"}});
        // The spaces around the search text are trimmed and the one inside is kept: "  记账 公司 " is
        // sent as "记账 公司".
        QTest::newRow("search and category together") << "全国"
                                                      << "  记账 公司 "
                                                      << "代理记账"
                                                      << query({{"limit", "100"},
                                                                {"offset", "0"},
                                                                {"q", "记账 公司"},
                                                                {"category", "代理记账"}});
    }
    void filtersMakeTheQuery() {
        QFETCH(QString, region);
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(QString, expected);
        StateFixture f;
        f.backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        f.state->_region = region;
        // Two loads run one after the other, the first setting only the search and the second only
        // the category. The last request therefore shows whether the first filter survived.
        auto first = start(f.state->_loadServices(HomePageState::ListLoad::withQuery(search)));
        QTRY_VERIFY(first->done);
        auto second =
            start(f.state->_loadServices(HomePageState::ListLoad::withCategory(category)));
        QTRY_VERIFY(second->done);
        // The category keeps the search in force.
        QCOMPARE(f.backend.requestsTo("/api/services").last().query, expected);
        QVERIFY(f.backend.requestsTo("/api/services").last().header("authorization").isEmpty());
    }

    void pagingAppendsOnlyNewIds_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<bool>("hasMore");
        // The only sign of further services is a full page: 100 records equal the limit, 99 do
        // not.
        QTest::newRow("full page of 100") << 100 << true;
        QTest::newRow("short page of 99") << 99 << false;
    }
    void pagingAppendsOnlyNewIds() {
        QFETCH(int, firstPage);
        QFETCH(bool, hasMore);
        StateFixture f;
        f.backend.on("GET", "/api/services", [firstPage](const RecordedRequest& request) {
            // The next offset is 100 or 99, and neither contains "offset=0", so only the first
            // page matches.
            if (request.query.contains("offset=0"))
                return Reply::json(servicesPage(firstPage));
            // The next page repeats the last two listed services.
            return Reply::json(servicesPage(10, firstPage - 1));
        });
        QVERIFY(f.startState());
        f.state->_token = QStringLiteral("t"); // a session does not change the anonymous call
        auto load = start(f.state->_loadServices());
        QTRY_VERIFY(load->done);
        QCOMPARE(f.state->_services.size(), firstPage);
        QCOMPARE(f.state->_servicesHasMore, hasMore);
        QVERIFY(!f.state->_servicesLoading);
        QVERIFY(f.backend.requestsTo("/api/services").last().header("authorization").isEmpty());

        // The short page also asks for more here, although _servicesHasMore is false: the flag
        // governs what is offered, not whether the loader will fetch.
        auto more = start(f.state->_loadServices(HomePageState::ListLoad::nextPage()));
        QTRY_VERIFY(more->done);
        // The offset is the number of services already listed, not a page number.
        QCOMPARE(f.backend.requestsTo("/api/services").last().query,
                 query({{"limit", "100"}, {"offset", QString::number(firstPage)}}));
        // After 100 services the next page holds ids 99 to 108. Ids 99 and 100 are known, so 8 are
        // added and the last id is 108.
        QCOMPARE(f.state->_services.size(), firstPage + 8);
        QCOMPARE(f.state->_services.last().value("id").toInt(), firstPage + 8);
        QVERIFY(!f.state->_servicesHasMore);
    }

    void olderLoadFinishingLaterChangesNothing() {
        StateFixture f;
        f.backend.on("GET", "/api/services", [](const RecordedRequest& request) {
            // Both requests are open at once. The older one answers first, which leaves a stretch
            // of time in which only its result could have been applied.
            if (request.query.contains("q=old"))
                return Reply::json(servicesPage(3, 100)).after(300);
            return Reply::json(servicesPage(2, 200)).after(1200);
        });
        QVERIFY(f.startState());
        auto older = start(f.state->_loadServices(HomePageState::ListLoad::withQuery("old")));
        auto newer = start(f.state->_loadServices(HomePageState::ListLoad::withQuery("new")));
        QTRY_VERIFY(older->done);
        QVERIFY(!newer->done);
        // The older load has finished but was overtaken, so its three services are dropped. It
        // must not clear the loading flag either, since that now belongs to the newer load.
        QVERIFY(f.state->_services.isEmpty());
        QVERIFY(f.state->_servicesLoading);
        QTRY_VERIFY(newer->done);
        QCOMPARE(f.state->_services.size(), 2);
        QCOMPARE(f.state->_services.first().value("id").toInt(), 200);
        QVERIFY(!f.state->_servicesLoading);
    }

    void failureKeepsTheListAndShowsTheStaleCard() {
        StateFixture f;
        int calls = 0;
        f.backend.on("GET", "/api/services", [&calls](const RecordedRequest&) {
            // The first call fills the list, and each later one fails.
            return ++calls == 1 ? Reply::json(servicesPage(4)) : Reply::error(500, "坏了");
        });
        QVERIFY(f.startState());
        // The view works on the state by reference, so it is declared after the fixture and
        // destroyed before it.
        ServicesView view(*f.state);
        view.resize(900, 800);
        view.show();
        auto load = start(f.state->_loadServices());
        QTRY_VERIFY(load->done);
        auto failing = start(f.state->_loadServices());
        QTRY_VERIFY(failing->done);
        QVERIFY(!failing->error); // the loader never fails to its caller
        // The user sees a fixed text; the server's own message 坏了 is not passed on.
        QCOMPARE(*f.state->_servicesError, QStringLiteral("机构加载失败，请检查网络后重试。"));
        QCOMPARE(f.state->_services.size(), 4);
        ListFailureCard* card = nullptr;
        // The card may not exist yet on the first polls. The assignment comes first, so its
        // visibility is asked only once there is a card.
        QTRY_VERIFY((card = view.findChild<ListFailureCard*>()) && card->isVisible());
        QCOMPARE(card->message(), QStringLiteral("机构加载失败，请检查网络后重试。"));
        // Stale means that the card stands above results of an earlier load, here the four
        // services that are still listed.
        QVERIFY(card->isStale());
        // All four services belong to one institution, and the model has one row per institution.
        QCOMPARE(view.model()->rowCount(), 1);
    }

    void directoryFetchesUntilAShortPage_data() {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("firstQuery");
        QTest::newRow("100 then 99, local")
            << QList<int>{100, 99} << true
            << query({{"limit", "100"}, {"offset", "0"}, {"provider", "inst"}, {"region", "武汉"}});
        QTest::newRow("99 stops at once, all regions")
            << QList<int>{99} << false
            << query({{"limit", "100"}, {"offset", "0"}, {"provider", "inst"}});
        // There are 101 full pages on offer and no short one ever comes, so only the cap of 100
        // requests ends the loop.
        QTest::newRow("a server that ignores the offset is asked at most 100 times")
            << QList<int>(101, 100) << false
            << query({{"limit", "100"}, {"offset", "0"}, {"provider", "inst"}});
        // When the total is an exact multiple of 100, it takes one more request with an empty
        // answer to find the end.
        QTest::newRow("100, 100, then empty")
            << QList<int>{100, 100, 0} << false
            << query({{"limit", "100"}, {"offset", "0"}, {"provider", "inst"}});
    }
    void directoryFetchesUntilAShortPage() {
        QFETCH(QList<int>, pages);
        QFETCH(bool, local);
        QFETCH(QString, firstQuery);
        StateFixture f;
        f.backend.on("GET", "/api/services", [pages](const RecordedRequest& request) {
            const int offset = QUrlQuery(request.query).queryItemValue("offset").toInt();
            // The offset picks the page: offset 100 gives pages[1] with ids from 101. Past the end
            // of the list value() returns 0, which makes an empty page.
            return Reply::json(servicesPage(pages.value(offset / 100), offset + 1));
        });
        QVERIFY(f.startState());
        // The region is set for each row, but it may show up in the query only where the directory
        // is asked for local services.
        f.state->_region = QStringLiteral("武汉");
        auto result = std::make_shared<JsonList>();
        // The lambda captures nothing and takes all it needs as parameters, because parameters are
        // copied into the coroutine's frame. Captures would live in the temporary lambda, which is
        // gone once this statement ends, while the coroutine may still be running.
        auto run = start(
            [](HomePageState* state, bool local, std::shared_ptr<JsonList> out) -> QCoro::Task<> {
                *out = co_await state->_policyServiceDirectory(QStringLiteral("inst"), local);
            }(f.state.get(), local, result));
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        const auto requests = f.backend.requestsTo("/api/services");
        // One request per page, up to the cap: two pages give 2, the list of 101 gives 100.
        const auto asked = std::min<qsizetype>(pages.size(), 100);
        QCOMPARE(requests.size(), asked);
        QCOMPARE(requests.first().query, firstQuery);
        int total = 0;
        // The services expected are those on the pages really asked for: 100 + 99 = 199 in the
        // first row, 100 * 100 in the capped one.
        for (int count : pages.mid(0, asked))
            total += count;
        QCOMPARE(result->size(), total);
    }

    void pageGroupsByInstitutionAndAppendsRows() {
        StateFixture f;
        f.backend.on("GET", "/api/services", [](const RecordedRequest& request) {
            if (request.query.contains("offset=0"))
                return Reply::json(servicesPage(100, 1, {"a", "a", "a", "b"}));
            return Reply::json(servicesPage(3, 101, {"b", "c", "d"}));
        });
        QVERIFY(f.startState());
        ServicesView view(*f.state);
        view.resize(900, 800);
        view.show();
        auto load = start(f.state->_loadServices());
        QTRY_VERIFY(load->done);
        QTRY_COMPARE(view.model()->rowCount(), 2);
        auto* footer = view.findChild<QLabel*>("servicesFooter");
        QTRY_COMPARE(footer->text(), QStringLiteral("已显示 2 家机构 · 100 项服务"));
        auto* more = view.findChild<QPushButton*>("servicesMoreButton");
        QVERIFY(more->isVisible());

        // The spies start after the first load, so they record only what the next page does to the
        // model.
        QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
        // Taken before the click, to show afterwards that the list has grown with its rows.
        const int listHeight = view.list()->height();
        QVERIFY(click(more));
        QTRY_COMPARE(view.model()->rowCount(), 4);
        // New rows are inserted rather than the model being reset, since a reset would make a view
        // drop its selection and current row.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        // The signal's arguments are parent, first and last. The first new row is 2, right behind
        // the existing rows 0 and 1.
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        QVERIFY(view.list()->height() > listHeight);
        // "b" gained a service without becoming a second row, so 2 + 2 institutions are shown with
        // 100 + 3 services.
        QTRY_COMPARE(footer->text(), QStringLiteral("已显示 4 家机构 · 103 项服务"));
        QTRY_VERIFY(!more->isVisible());
        QCOMPARE(view.model()->data(view.model()->index(0), Qt::DisplayRole).toString(),
                 QStringLiteral("a机构"));
        // The subtitle joins the categories with the service regions; 未填写 stands in because these
        // records name no region.
        QCOMPARE(view.model()
                     ->data(view.model()->index(0), InstitutionGroupModel::SubtitleRole)
                     .toString(),
                 QStringLiteral("代理记账 · 未填写"));
    }

    void emptyResultOffersToClearFilters_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("hint");
        // The hint appears only when a city narrows the search; for the whole country there is no
        // wider area to turn to.
        QTest::newRow("whole country") << "全国" << false;
        QTest::newRow("a city") << "随州" << true;
    }
    void emptyResultOffersToClearFilters() {
        QFETCH(QString, region);
        QFETCH(bool, hint);
        StateFixture f;
        f.backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        f.state->_region = region;
        ServicesView view(*f.state);
        view.resize(900, 800);
        view.show();
        // The field is filled by hand because the load below receives its search text directly.
        // The clear button has to empty the field as well as the filters in force.
        f.state->_search->setText(QStringLiteral("税"));
        auto load =
            start(f.state->_loadServices({QStringLiteral("税"), QStringLiteral("贷款"), false}));
        QTRY_VERIFY(load->done);
        QWidget* empty = view.findChild<QWidget*>("servicesEmpty");
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(view.findChild<QLabel*>("servicesEmptyHint")->isVisible(), hint);
        QCOMPARE(view.findChild<SectionHeader*>()->title(), QStringLiteral("贷款 · 服务机构"));

        QVERIFY(click(view.findChild<QPushButton*>("servicesClearFilters")));
        // One click starts one fresh load, which makes two requests together with the first.
        QTRY_COMPARE(f.backend.countOf("/api/services"), 2);
        QVERIFY(!f.backend.requestsTo("/api/services").last().query.contains("q="));
        QVERIFY(!f.backend.requestsTo("/api/services").last().query.contains("category="));
        QCOMPARE(f.state->_search->text(), QString());
        // With the category gone, the title falls back from 贷款 · 服务机构 to the plain one.
        QTRY_COMPARE(view.findChild<SectionHeader*>()->title(), QStringLiteral("服务机构"));
    }

    void institutionCardsFollowTheViewer_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("consult");
        QTest::addColumn<bool>("priceNote");
        QTest::addColumn<bool>("loginButton");
        // Guests are pointed to the login, customers can consult, and providers see the notes on
        // price and terms but get no button to consult.
        QTest::newRow("guest") << "" << false << false << true;
        QTest::newRow("customer") << "customer" << true << true << false;
        QTest::newRow("provider") << "provider" << false << true << false;
    }
    void institutionCardsFollowTheViewer() {
        QFETCH(QString, role);
        QFETCH(bool, consult);
        QFETCH(bool, priceNote);
        QFETCH(bool, loginButton);
        StateFixture f;
        f.backend.on("GET", "/api/services", Reply::json(servicesPage(2, 1, {"inst"})));
        QVERIFY(f.startState());
        if (!role.isEmpty())
            logIn(*f.state, role);
        else
            f.state->_guestBrowsing = true;
        // The record has an empty city and no regions or introduction, so the page must show its
        // fallback text for each of them. The demo mark has to bring up its chip.
        QJsonObject first = servicesPage(1).first().toObject();
        first.insert("provider_city", "");
        first.insert("is_demo", true);
        auto open = start(f.state->_showInstitution({first}));
        InstitutionPage* page = nullptr;
        QTRY_VERIFY((page = openDialog<InstitutionPage>()));
        QCOMPARE(child<QLabel>(page, "institutionCity")->text(),
                 QStringLiteral("所在城市：未填写"));
        QCOMPARE(child<QLabel>(page, "institutionRegions")->text(),
                 QStringLiteral("服务范围：未填写"));
        QCOMPARE(child<QLabel>(page, "institutionSummary")->text(),
                 QStringLiteral("机构暂未填写介绍。"));
        QVERIFY(child<QLabel>(page, "demoChip"));
        // The page was opened with one service and shows two, so the cards come from its own
        // request for the provider's services.
        QTRY_COMPARE(page->findChildren<QFrame*>("serviceCard").size(), 2);
        QCOMPARE(f.backend.requestsTo("/api/services").first().query,
                 query({{"limit", "100"}, {"offset", "0"}, {"provider", "inst"}}));
        // The notes and buttons are repeated on each card, so with two cards the count is either 2
        // or 0.
        QCOMPARE(page->findChildren<QPushButton*>("serviceConsultButton").size(), consult ? 2 : 0);
        QCOMPARE(page->findChildren<QLabel*>("servicePriceNote").size(), priceNote ? 2 : 0);
        QCOMPARE(page->findChildren<QLabel*>("serviceTermsNote").size(), priceNote ? 2 : 0);
        QCOMPARE(page->findChildren<QPushButton*>("serviceLoginButton").size(),
                 loginButton ? 2 : 0);

        if (loginButton) {
            // A guest leaves the page towards the login page.
            QVERIFY(click(page->findChildren<QPushButton*>("serviceLoginButton").first()));
            // The button closes the page as well, so the coroutine ends without a reject. Guest
            // browsing is switched off and the navigation returns to the first entry.
            QTRY_VERIFY(open->done);
            QVERIFY(!f.state->_guestBrowsing);
            QCOMPARE(f.state->_navIndex, 0);
        } else {
            page->reject();
            QTRY_VERIFY(open->done);
        }
    }

    void hallHeaderSearchesAndNamesTheCity() {
        StateFixture f;
        f.backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        // Picking another city reloads the articles along with the services, so both routes need
        // an answer.
        f.backend.on("GET", "/api/content", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        const QString longCity = QStringLiteral("新疆维吾尔自治区克孜勒苏柯尔克孜自治州阿图什市");
        // Set directly, since no view is showing the state yet.
        f.state->_region = QStringLiteral("杭州");
        ServicesView view(*f.state);
        view.resize(900, 800);
        view.show();
        auto* city = view.findChild<QPushButton*>("hallCityButton");
        QTRY_COMPARE(city->text(), QStringLiteral("杭州 ›"));
        QCOMPARE(view.findChild<QLabel*>("hallTitle")->text(), QStringLiteral("服务大厅"));
        auto* field = view.findChild<QLineEdit*>("hallSearchField");
        QCOMPARE(field->placeholderText(), QStringLiteral("搜索机构、服务"));

        // The button sends the field's text, Enter the submitted text; the city goes along.
        field->insert(QStringLiteral("  记账 ")); // typed through the input method
        // The text is trimmed on the way out, from "  记账 " to "记账".
        QVERIFY(click(view.findChild<QPushButton*>("hallSearchButton")));
        QTRY_COMPARE(f.backend.countOf("/api/services"), 1);
        QCOMPARE(f.backend.requestsTo("/api/services").last().query,
                 query({{"limit", "100"}, {"offset", "0"}, {"q", "记账"}, {"region", "杭州"}}));
        // The first search has to finish before the next one, so that the two loads do not
        // overlap.
        QTRY_VERIFY(!f.state->_servicesLoading);
        field->clear();
        field->insert(QStringLiteral("审计"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(f.backend.countOf("/api/services"), 2);
        QCOMPARE(f.backend.requestsTo("/api/services").last().query,
                 query({{"limit", "100"}, {"offset", "0"}, {"q", "审计"}, {"region", "杭州"}}));

        // A long city name stays on one line with an ellipsis; screen readers get all of it.
        f.state->_update([&] { f.state->_region = longCity; });
        QTRY_COMPARE(city->text(), longCity + QStringLiteral(" ›"));
        view.resize(360, 800);
        // 0x2026 is the ellipsis character. At a width of 360 the end of the name is cut, while
        // its beginning stays readable.
        QTRY_VERIFY(city->text().endsWith(QChar(0x2026)));
        QVERIFY(city->text().startsWith(longCity.left(2)));
        QCOMPARE(city->accessibleName(), longCity + QStringLiteral(" ›"));
        view.resize(900, 800);
        // Widening brings the whole name back, which works only if the shortened text is derived
        // from the full name each time and not from the text on the button.
        QTRY_COMPARE(city->text(), longCity + QStringLiteral(" ›"));

        QVERIFY(click(city));
        CityPickerDialog* picker = nullptr;
        QTRY_VERIFY((picker = openDialog<CityPickerDialog>()));
        // The picker starts with the city in force, in full even if the button had shortened it.
        QCOMPARE(child<QLineEdit>(picker, "cityNameField")->text(), longCity);
        const QList<QPushButton*> chips = picker->findChildren<QPushButton*>("cityChip");
        QCOMPARE(chips[1]->text(), QStringLiteral("北京"));
        QVERIFY(click(chips[1]));
        // The header follows the new city once both lists have reloaded for it.
        QTRY_COMPARE(city->text(), QStringLiteral("北京 ›"));
        QTRY_COMPARE(f.backend.countOf("/api/services"), 3);
        // Both flags are awaited as well as the counts, because a request is counted when it
        // arrives, before its answer has been applied.
        QTRY_VERIFY(f.backend.countOf("/api/content") == 1 && !f.state->_contentLoading &&
                    !f.state->_servicesLoading);
        // The search last submitted stays in force; only the region changes.
        QCOMPARE(f.backend.requestsTo("/api/services").last().query,
                 query({{"limit", "100"}, {"offset", "0"}, {"q", "审计"}, {"region", "北京"}}));
    }

    void institutionListFailureStaysOnThePage() {
        StateFixture f;
        f.backend.on("GET", "/api/services", Reply::error(503, "忙"));
        QVERIFY(f.startState());
        // The record handed in is enough for the page's head, so the name can be shown although
        // the list of services fails.
        auto open = start(f.state->_showInstitution({servicesPage(1).first().toObject()}));
        InstitutionPage* page = nullptr;
        QTRY_VERIFY((page = openDialog<InstitutionPage>()));
        auto* status = child<QLabel>(page, "institutionServicesStatus");
        // The failure is told in the page's own status line with a fixed text, not with the
        // server's 忙.
        QTRY_COMPARE(status->text(), QStringLiteral("服务加载失败，请返回后重试。"));
        QVERIFY(child<QLabel>(page, "institutionName")->isVisible());
        // The page stays open after the failure, so the test closes it to let the coroutine end.
        page->reject();
        QTRY_VERIFY(open->done);
    }
};

QTEST_MAIN(HallServicesTest)
#include "hall_services_test.moc"
