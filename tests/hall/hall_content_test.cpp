// Loading policies, the policy and home pages and opening an item against the test backend.
#include "gui_driver.h"
#include "hall/article_page.h"
#include "hall/category_tile.h"
#include "hall/fitted_list_view.h"
#include "hall/home_view.h"
#include "hall/institution_page.h"
#include "hall/policies_view.h"
#include "hall/policy_card.h"
#include "hall/policy_list_model.h"
#include "hall/service_categories_dialog.h"
#include "hall/service_categories_grid.h"
#include "hall/services_view.h"
#include "hall_test_support.h"
#include "ui/list_failure_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace yvn;
using namespace yvn::test;

namespace {

// Keeps the order and the repeats of the emitted notices, so comparing the result with a
// one-element list also proves that the notice was not shown twice.
QStringList notices(QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts << call.first().toString();
    return texts;
}

} // namespace

// Drives the hall's state object and its views through a scripted backend. Most slots set up
// replies on a StateFixture, call startState, start a load or click in a view, and then poll with
// the QTRY macros, because replies arrive through the event loop. Replies are registered before
// startState and views take the state by reference, so a view is declared after its fixture and
// destroyed before it. A slot ending in _data supplies the rows for the slot it is named after,
// which runs once per row.
class HallContentTest : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on either side of the page limit. 50 items fill a page, so more may follow; 49
    // do not. The first row also shows that 全国 adds no region to the query, while a city does.
    void pagingAndFilters_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("firstQuery");
        QTest::newRow("50 in the whole country")
            << 50 << "全国" << query({{"limit", "50"}, {"offset", "0"}, {"q", "专利"}});
        QTest::newRow("49 in a city, region right after offset")
            << 49 << "杭州"
            << query({{"limit", "50"}, {"offset", "0"}, {"region", "杭州"}, {"q", "专利"}});
    }
    void pagingAndFilters() {
        QFETCH(int, firstPage);
        QFETCH(QString, region);
        QFETCH(QString, firstQuery);
        StateFixture f;
        // The second page starts one id before the end of the first. With 50 items it holds ids 49
        // to 53, so 49 and 50 are repeats and three are new.
        f.backend.on("GET", "/api/content", [firstPage](const RecordedRequest& request) {
            if (request.query.contains("offset=0"))
                return Reply::json(policiesPage(firstPage));
            return Reply::json(policiesPage(5, firstPage - 1)); // repeats two ids
        });
        QVERIFY(f.startState());
        f.state->_region = region;
        // The blanks around the search text must be gone from the request: the expected query
        // holds the bare word.
        auto load = start(f.state->_loadContent(HomePageState::ListLoad::withQuery(" 专利 ")));
        QTRY_VERIFY(load->done);
        QCOMPARE(f.backend.requestsTo("/api/content").last().query, firstQuery);
        // Nobody is logged in yet, so the list is fetched without a token. The same list is
        // fetched with one after logIn below.
        QVERIFY(f.backend.requestsTo("/api/content").last().header("authorization").isEmpty());
        QCOMPARE(f.state->_contentHasMore, firstPage == 50);

        logIn(*f.state);
        // The 49 row asks for another page although _contentHasMore is false, and the load still
        // goes out. The offset is the number of items received so far, 50 or 49, not a multiple of
        // the page limit.
        auto more = start(f.state->_loadContent(HomePageState::ListLoad::nextPage()));
        QTRY_VERIFY(more->done);
        const RecordedRequest second = f.backend.requestsTo("/api/content").last();
        QVERIFY(second.query.startsWith(
            query({{"limit", "50"}, {"offset", QString::number(firstPage)}})));
        QCOMPARE(second.header("authorization"), QByteArray("Bearer token-1"));
        // Five items arrive but the two known ids are dropped: 50 becomes 53 and 49 becomes 52.
        // Five is also less than a full page, so nothing more is expected.
        QCOMPARE(f.state->_content.size(), firstPage + 3);
        QVERIFY(!f.state->_contentHasMore);
    }

    void olderLoadFinishingLaterChangesNothing() {
        StateFixture f;
        // The category request, started second, is answered after 1200 ms and the plain one after
        // 300 ms. The replaced load therefore gets its answer while its successor is still
        // waiting.
        f.backend.on("GET", "/api/content", [](const RecordedRequest& request) {
            if (request.query.contains("category="))
                return Reply::json(policiesPage(2, 500)).after(1200);
            return Reply::json(policiesPage(4, 100)).after(300);
        });
        QVERIFY(f.startState());
        auto older = start(f.state->_loadContent());
        auto newer = start(f.state->_loadContent(HomePageState::ListLoad::withCategory("科技")));
        QTRY_VERIFY(older->done);
        // These two checks use the gap between the answers. The replaced load must neither put its
        // four items (ids from 100) in the list nor clear the loading flag, which now belongs to
        // the newer load.
        QVERIFY(f.state->_content.isEmpty());
        QVERIFY(f.state->_contentLoading);
        QTRY_VERIFY(newer->done);
        // Id 500 comes from the category answer, so the list was filled by the newer load.
        QCOMPARE(f.state->_content.first().value("id").toInt(), 500);
        QVERIFY(!f.state->_contentLoading);
    }

    void policiesPageFollowsTheState() {
        StateFixture f;
        int calls = 0;
        // Requests are told apart by number: the search is the first, the next page the second and
        // the category the third, which fails. An additional load anywhere in this test would move
        // the failure to another step.
        f.backend.on("GET", "/api/content", [&calls](const RecordedRequest& request) {
            ++calls;
            if (calls == 3)
                return Reply::error(500, "x");
            const bool more = !request.query.contains("offset=0");
            return Reply::json(more ? policiesPage(50, 51) : policiesPage(50));
        });
        QVERIFY(f.startState());
        PoliciesView view(*f.state);
        view.resize(900, 800);
        view.show();
        // No login happens in this test, so the reminders button has to stay hidden.
        QVERIFY(!view.findChild<QPushButton*>("policyRemindersButton")->isVisible());
        auto* search = view.findChild<QLineEdit*>("policySearchField");
        QTest::keyClicks(search, QStringLiteral("AI 2024"));
        QTest::qWait(50);
        QCOMPARE(calls, 0); // typing alone loads nothing
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(view.model()->rowCount(), 50);
        // The blank inside the search text travels as a plus sign.
        QVERIFY(f.backend.requestsTo("/api/content").last().query.contains("q=AI+2024"));
        auto* count = view.findChild<QLabel*>("policiesCount");
        QTRY_COMPARE(count->text(), QStringLiteral("已显示 50 条政策"));

        // Both spies are attached after the first page is in, so they record just what adding the
        // second page does to the model.
        QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
        QVERIFY(click(view.findChild<QPushButton*>("policiesMoreButton")));
        QTRY_COMPARE(view.model()->rowCount(), 100);
        // The new page has to arrive as one insertion of rows. A model reset would also end at 100
        // rows, but attached views would lose their selection and current item.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QTRY_COMPARE(count->text(), QStringLiteral("已显示 100 条政策"));

        // A failing category load keeps the list under a stale policy-style card.
        const QList<QPushButton*> chips = view.findChildren<QPushButton*>("policyCategoryChip");
        QCOMPARE(chips.size(), 8);
        QVERIFY(click(chips[6]));
        ListFailureCard* card = nullptr;
        // The lookup is part of the polled condition, so it is repeated until a card exists and is
        // visible.
        QTRY_VERIFY((card = view.findChild<ListFailureCard*>()) && card->isVisible());
        QCOMPARE(card->message(), QStringLiteral("政策加载失败，请检查网络后重试。"));
        QVERIFY(card->isStale());
        QVERIFY(card->isPolicy());
        // The chosen chip stays checked even though its load failed, while the 100 rows below
        // still come from the earlier search.
        QVERIFY(chips[6]->isChecked());
        QVERIFY(!chips[0]->isChecked());
        QCOMPARE(view.model()->rowCount(), 100);
    }

    // The guest is turned away before anything is fetched: the request count for the item stays at
    // zero. Starting from index 1 with guest browsing on makes both changes visible.
    void guestsReadingAnItemLandOnTheLoginPage() {
        StateFixture f;
        QVERIFY(f.startState());
        f.state->_guestBrowsing = true;
        f.state->_navIndex = 1;
        QSignalSpy spy(f.state.get(), &HomePageState::noticeRequested);
        auto open = start(f.state->_showArticle(policiesPage(1).first().toObject()));
        QTRY_VERIFY(open->done);
        QVERIFY(!f.state->_guestBrowsing);
        QCOMPARE(f.state->_navIndex, 0);
        QCOMPARE(notices(spy), QStringList{QStringLiteral("登录后可查看政策详情。")});
        QCOMPARE(f.backend.countOf("/api/content/1"), 0);
    }

    // Wheel-up at the top reloads page one only as a deliberate push; one notch or the
    // touchpad's coasting keeps the pages added with "继续加载政策".
    void onlyADeliberatePullReloads() {
        StateFixture f;
        f.backend.on("GET", "/api/content", [](const RecordedRequest& request) {
            const bool more = !request.query.contains("offset=0");
            return Reply::json(more ? policiesPage(50, 51) : policiesPage(50));
        });
        QVERIFY(f.startState());
        PoliciesView view(*f.state);
        view.resize(900, 800);
        view.show();
        auto load = start(f.state->_loadContent());
        QTRY_VERIFY(load->done);
        QVERIFY(click(view.findChild<QPushButton*>("policiesMoreButton")));
        QTRY_COMPARE(view.model()->rowCount(), 100);
        // Taken after both pages are in, so the checks below count just the requests caused by the
        // wheel.
        const int loads = f.backend.countOf("/api/content");
        // Sends one upward notch (an angle delta of 120) to the middle of the viewport. The
        // timestamp is set by hand, so the time between notches is that of the numbers passed in
        // and does not depend on how fast the test runs.
        const auto wheel = [&view](ulong time, Qt::ScrollPhase phase) {
            const QPointF at(view.viewport()->rect().center());
            QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, phase, false);
            event.setTimestamp(time);
            QApplication::sendEvent(view.viewport(), &event);
        };
        // The pull counts at the top of the page, and the view may have been scrolled to reach the
        // button for more policies.
        view.verticalScrollBar()->setValue(0);
        // One real notch is followed by nine momentum events, 20 ms apart from 5020 to 5180. Ten
        // upward events in 200 ms must not add up to a pull when nine of them are coasting.
        wheel(5000, Qt::NoScrollPhase);
        for (ulong t = 5020; t < 5200; t += 20)
            wheel(t, Qt::ScrollMomentum);
        // Leaves time for an unwanted reload to reach the backend; checking at once could miss it.
        QTest::qWait(300);
        QCOMPARE(f.backend.countOf("/api/content"), loads);
        QCOMPARE(view.model()->rowCount(), 100);

        // Three notches without a scroll phase, at 8000, 8080 and 8160, make a deliberate push.
        // They begin 2820 ms after the last coasting event, well apart from the first burst.
        for (ulong t = 8000; t <= 8160; t += 80)
            wheel(t, Qt::NoScrollPhase);
        // The three notches together cause one reload, and it starts again at offset 0.
        QTRY_COMPARE(f.backend.countOf("/api/content"), loads + 1);
        QVERIFY(f.backend.requestsTo("/api/content").last().query.contains("offset=0"));
    }

    // The first title contains 专利 and should lead to two providers. The second has no topic in
    // common with the services, so the page has to say that there are none.
    void itemPageShowsRelatedInstitutions_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("institutions");
        QTest::newRow("patent topic") << "专利转化奖励" << QStringList{"知产所", "记账铺"};
        QTest::newRow("no topic") << "招考录用公告" << QStringList{};
    }
    void itemPageShowsRelatedInstitutions() {
        QFETCH(QString, title);
        QFETCH(QStringList, institutions);
        StateFixture f;
        f.backend.on("GET", "/api/content/7",
                     Reply::json(QJsonObject{{"id", 7},
                                             {"title", title},
                                             {"category", "科技"},
                                             {"source_name", "市科技局"},
                                             {"published_at", "2024-05-01T08:00:00"},
                                             {"document_number", "杭科〔2024〕1号"},
                                             {"url", "https://kj.hangzhou.gov.cn/1"}}));
        // Service 1 has 专利 in its category and service 2 has it in its title; both are expected.
        // Service 3 has an empty provider_username and service 4 is about another trade, so
        // neither may appear.
        QJsonArray services{
            QJsonObject{{"id", 1},
                        {"title", "商标注册"},
                        {"category", "商标专利"},
                        {"provider_username", "ip"},
                        {"provider_name", "知产所"}},
            QJsonObject{{"id", 2},
                        {"title", "专利申请"},
                        {"category", "代理记账"},
                        {"provider_username", "acc"},
                        {"provider_name", "记账铺"}},
            QJsonObject{
                {"id", 3}, {"title", "著作权"}, {"category", "x"}, {"provider_username", ""}},
            QJsonObject{{"id", 4},
                        {"title", "装修"},
                        {"category", "建筑设计"},
                        {"provider_username", "b"},
                        {"provider_name", "b"}}};
        f.backend.on("GET", "/api/services", Reply::json(services));
        QVERIFY(f.startState());
        logIn(*f.state);
        f.state->_region = QStringLiteral("杭州");
        // The list entry carries an outdated title on purpose: the title checked below has to come
        // from the fetched item.
        auto open = start(f.state->_showArticle(QJsonObject{{"id", 7}, {"title", "旧标题"}}));
        ArticlePage* page = nullptr;
        QTRY_VERIFY((page = openDialog<ArticlePage>()));
        QCOMPARE(f.backend.requestsTo("/api/content/7").first().header("authorization"),
                 QByteArray("Bearer token-1"));
        QCOMPARE(child<QLabel>(page, "articleTitle")->text(), title);
        // Category, source and date are joined in this order. The timestamp 2024-05-01T08:00:00
        // loses its time and the leading zeros of month and day.
        QCOMPARE(child<QLabel>(page, "articleMeta")->text(),
                 QStringLiteral("科技 · 市科技局 · 2024年5月1日"));
        QCOMPARE(child<QLabel>(page, "articleDocumentNumber")->text(),
                 QStringLiteral("文号：杭科〔2024〕1号"));
        // The answer has no summary, so the page must have no label for one, not even an empty
        // one.
        QVERIFY(!child<QLabel>(page, "articleSummary"));
        // The directory covers the browsing city.
        QTRY_COMPARE(f.backend.countOf("/api/services"), 1);
        // The request for the directory takes its region from the state, not from the item, which
        // names no region.
        QCOMPARE(f.backend.requestsTo("/api/services").first().query,
                 query({{"limit", "100"}, {"offset", "0"}, {"region", "杭州"}}));
        if (institutions.isEmpty()) {
            // Polled because the page opens without waiting for the directory; the status text
            // settles once the services have arrived.
            QTRY_COMPARE(child<QLabel>(page, "relatedStatus")->text(),
                         QStringLiteral("暂无相关机构"));
        } else {
            QTRY_COMPARE(page->findChildren<QPushButton*>("relatedInstitution").size(), 2);
            QStringList names;
            // The provider's name is read from the accessible name of the row. Comparing whole
            // lists also checks the order, which follows that of the services.
            for (QPushButton* row : page->findChildren<QPushButton*>("relatedInstitution"))
                names << row->accessibleName();
            QCOMPARE(names, institutions);
        }
        page->reject();
        QTRY_VERIFY(open->done);
    }

    // An id may be a JSON number or a JSON string, and both have to end up in the path.
    void itemFetchFailureOpensNoPage_data() {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("number") << QJsonValue(9) << "/api/content/9";
        // An id that looks like a path, a query or a fragment stays one segment.
        QTest::newRow("text with separators")
            << QJsonValue("9/../x?q=1#f") << "/api/content/9%2F..%2Fx%3Fq%3D1%23f";
    }
    void itemFetchFailureOpensNoPage() {
        QFETCH(QJsonValue, id);
        QFETCH(QString, path);
        StateFixture f;
        // The reply is registered under the encoded path, so a request with raw separators would
        // not be counted under it.
        f.backend.on("GET", path, Reply::error(404, "政策不存在"));
        QVERIFY(f.startState());
        logIn(*f.state);
        QSignalSpy spy(f.state.get(), &HomePageState::noticeRequested);
        auto open = start(f.state->_showArticle(QJsonObject{{"id", id}}));
        QTRY_VERIFY(open->done);
        QCOMPARE(f.backend.countOf(path), 1);
        // Compares the request target as a whole: a question mark sent unencoded would have split
        // the id into a path and a query.
        QCOMPARE(f.backend.requestsTo(path).first().target, path);
        // The text of the backend's 404 answer is shown to the user unchanged.
        QCOMPARE(notices(spy), QStringList{QStringLiteral("政策不存在")});
        QVERIFY(!openDialog<ArticlePage>());
    }

    void anItemAnswerThatIsNoObjectOpensNoPage() {
        StateFixture f;
        // The array does contain a fitting object, but the answer itself is not one. It must be
        // refused, not unpacked.
        f.backend.on("GET", "/api/content/4", Reply::json(QJsonArray{QJsonObject{{"id", 4}}}));
        QVERIFY(f.startState());
        logIn(*f.state);
        QSignalSpy spy(f.state.get(), &HomePageState::noticeRequested);
        auto open = start(f.state->_showArticle(QJsonObject{{"id", 4}}));
        QTRY_VERIFY(open->done);
        QCOMPARE(notices(spy), QStringList{QStringLiteral("服务端返回的数据格式不正确。")});
        QVERIFY(!openDialog<ArticlePage>());
        // The lookup of related institutions belongs to the page, so without a page the directory
        // is not requested.
        QCOMPARE(f.backend.countOf("/api/services"), 0);
    }

    // A double-click, and a further click while the item is fetched, open one page.
    void oneChoiceOpensOnePage_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("policy list") << "policies";
        QTest::newRow("home card") << "home";
        QTest::newRow("institution list") << "services";
    }
    void oneChoiceOpensOnePage() {
        QFETCH(QString, where);
        StateFixture f;
        f.backend.on("GET", "/api/content", Reply::json(policiesPage(3)));
        // The 400 ms delay keeps the fetch running while the double-click follows the first click.
        f.backend.on("GET", "/api/content/1",
                     Reply::json(QJsonObject{{"id", 1}, {"title", "政策1"}}).after(400));
        f.backend.on("GET", "/api/services", Reply::json(servicesPage(3)));
        QVERIFY(f.startState());
        logIn(*f.state);
        std::unique_ptr<QWidget> view;
        QWidget* target = nullptr;
        QPoint at;
        if (where == "policies") {
            auto* policies = new PoliciesView(*f.state);
            view.reset(policies);
        } else if (where == "home") {
            view.reset(new HomeView(*f.state));
        } else {
            view.reset(new ServicesView(*f.state));
        }
        view->resize(900, 900);
        view->show();
        // The load starts after the view is shown, so the view has to pick up the result from the
        // state's change. Each list has its own load: services for the institutions, content for
        // the other two.
        auto load = start(where == "services" ? f.state->_loadServices() : f.state->_loadContent());
        QTRY_VERIFY(load->done);
        if (where == "home") {
            // Cards are built from the loaded items and may appear a moment after the load is
            // done, so they are awaited before one is taken as the target.
            QTRY_VERIFY(!view->findChildren<PolicyCard*>().isEmpty());
            target = view->findChildren<PolicyCard*>().first();
            at = target->rect().center();
        } else {
            auto* list = view->findChild<FittedListView*>(where == "policies" ? "policyList"
                                                                              : "institutionList");
            // The first row's rectangle is needed for the click position, so the list must have
            // both rows and a height before it is asked for.
            QTRY_VERIFY(list->model()->rowCount() > 0 && list->height() > 0);
            target = list->viewport();
            at = list->visualRect(list->model()->index(0, 0)).center();
        }
        // The single click starts the opening and the double-click hits the same spot straight
        // after it, which covers both ways of asking twice.
        QVERIFY(click(target, at));
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        // Counts the visible windows of the expected page type. A page that is closed but not yet
        // deleted is still among the top-level widgets, hence the visibility check.
        const auto pages = [where] {
            int count = 0;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                const bool page = where == "services" ? qobject_cast<InstitutionPage*>(w) != nullptr
                                                      : qobject_cast<ArticlePage*>(w) != nullptr;
                count += page && w->isVisible();
            }
            return count;
        };
        QTRY_COMPARE(pages(), 1);
        QTest::qWait(600); // longer than the fetch: a second page would be open by now
        QCOMPARE(pages(), 1);
        // One visible page could still hide a second fetch, so the requests for the item are
        // counted as well.
        if (where != "services")
            QCOMPARE(f.backend.countOf("/api/content/1"), 1);
        // A dialog left open would still be a top-level window in the next row and would be
        // counted by pages() there.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
    }

    // A card is as tall as what it shows: no room kept for a second title line or for tags
    // it does not have. Measured on the painted card: no long blank band anywhere.
    void policyCardsSizeToWhatTheyShow_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("tags");
        const QString shortTitle = QStringLiteral("专利转化奖励");
        const QString longTitle = QStringLiteral("关于做好二〇二四年度高新技术企业认定申报与"
                                                 "研发费用加计扣除政策辅导工作的通知全文");
        QTest::newRow("guest, one line") << shortTitle << true << true;
        QTest::newRow("guest, two lines") << longTitle << true << true;
        QTest::newRow("member, one line") << shortTitle << false << true;
        QTest::newRow("member, two lines") << longTitle << false << true;
        QTest::newRow("member, no tags") << shortTitle << false << false;
    }
    void policyCardsSizeToWhatTheyShow() {
        QFETCH(QString, title);
        QFETCH(bool, guest);
        QFETCH(bool, tags);
        // The stretch below the card takes up the spare part of the 400 pixels, so the card keeps
        // its own height and is not pulled to fill the holder.
        QWidget holder;
        auto* column = new QVBoxLayout(&holder);
        const PolicyCardData data{title,
                                  tags ? QStringLiteral("科技") : QString(),
                                  tags ? QStringLiteral("杭州") : QString(),
                                  QStringLiteral("市科技局"),
                                  QStringLiteral("2024-05-01"),
                                  guest};
        auto* card = new PolicyCard(data, [] {});
        column->addWidget(card);
        column->addStretch();
        holder.resize(600, 400);
        holder.show();
        // The height depends on how the title wraps, so it means nothing until the layout has
        // given the card its real width.
        QTRY_VERIFY(card->width() > 500);
        QTRY_COMPARE(card->height(), policyCardHeight(data, card->width()));
        const QImage image = card->grab().toImage();
        // The pixel near the corner lies in the card's margin and serves as the reference colour
        // for a blank line.
        const QRgb background = image.pixel(1, 1);
        int longestBlank = 0;
        int blank = 0;
        // A line is blank when each of its pixels has the background colour. One differing pixel
        // ends the run, so longestBlank becomes the height of the tallest empty band, in image
        // pixels.
        for (int y = 0; y < image.height() - 2; ++y) { // the bottom rule closes the card
            bool empty = true;
            for (int x = 0; x < image.width() && empty; ++x)
                empty = image.pixel(x, y) == background;
            blank = empty ? blank + 1 : 0;
            longestBlank = qMax(longestBlank, blank);
        }
        QVERIFY2(longestBlank <= 24, qPrintable(QString::number(longestBlank)));
    }

    // The list's remembered heights agree with a card measured on its own, whatever the
    // title: the quick path for titles that plainly fit must never disagree with the layout.
    void listHeightsAgreeWithTheCard() {
        // Covers an empty title, a short one, one that wraps, Latin words that break at spaces, an
        // address without spaces, a forced line break, right-to-left text and a character outside
        // the basic plane.
        const QStringList titles{
            QString(),
            QStringLiteral("专利转化奖励"),
            QStringLiteral("关于做好二〇二四年度高新技术企业认定申报与研发费用加计扣除政策辅导"
                           "工作的通知全文"),
            QStringLiteral("Notice on the 2024 high-tech enterprise recognition programme"),
            QStringLiteral("https://www.example.gov.cn/a/very/long/unbroken/address/for/policy"),
            QStringLiteral("第一行\n第二行"),
            QStringLiteral("بيان بشأن برنامج الاعتراف بالمؤسسات"),
            QStringLiteral("补贴政策 \U0001F4B0 申报"),
        };
        // One object serves all widths, guest flags and titles. A height remembered for one
        // combination and handed out for another would show up as a mismatch.
        PolicyCardHeights heights;
        for (const int width : {120, 260, 420, 640, 900}) {
            for (const bool guest : {true, false}) {
                for (const QString& title : titles) {
                    const PolicyCardData card{title,
                                              QStringLiteral("科技"),
                                              QString(),
                                              QStringLiteral("市科技局"),
                                              QStringLiteral("2024-05-01"),
                                              guest};
                    // Twice: the second answer comes from what was remembered.
                    for (int round = 0; round < 2; ++round)
                        QVERIFY2(heights.height(card, width) == policyCardHeight(card, width),
                                 qPrintable(QStringLiteral("%1 at %2").arg(title).arg(width)));
                }
            }
        }
    }

    // The policy list stays exactly as tall as its rows: after the first page, after a page
    // added at its end, and after a change of width re-wraps the long titles.
    void policyListIsAsTallAsItsRows() {
        // Mixes four kinds of rows by id: every third title is long and every even id has a
        // category. Ids 1, 2, 3 and 6 are short, short with a tag, long, and long with a tag.
        const auto page = [](int count, int firstId) {
            QJsonArray items;
            for (int i = 0; i < count; ++i) {
                const int id = firstId + i;
                QJsonObject item{{"id", id}, {"published_at", "2024-05-01T08:00:00"}};
                item["title"] = id % 3 == 0 ? QStringLiteral("关于做好二〇二四年度高新技术企业认定"
                                                             "申报与研发费用加计扣除政策辅导工作的"
                                                             "通知%1")
                                                  .arg(id)
                                            : QStringLiteral("政策%1").arg(id);
                if (id % 2 == 0)
                    item["category"] = QStringLiteral("通知公告");
                items.append(item);
            }
            return items;
        };
        // Declared after the page lambda, because the backend's handler holds that lambda by
        // reference and must be gone before it.
        StateFixture f;
        f.backend.on("GET", "/api/content", [&page](const RecordedRequest& request) {
            return Reply::json(request.query.contains("offset=0") ? page(50, 1) : page(7, 51));
        });
        QVERIFY(f.startState());
        logIn(*f.state);
        PoliciesView view(*f.state);
        view.resize(900, 800);
        view.show();
        auto* list = view.findChild<FittedListView*>("policyList");
        // Sums up the height each row should have at the current viewport width. It runs again on
        // every poll, so it follows a change of width.
        const auto rowsHeight = [list] {
            int sum = 0;
            QSet<int> heights;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const auto card = list->model()
                                      ->index(row, 0)
                                      .data(PolicyListModel::CardRole)
                                      .value<PolicyCardData>();
                const int height = policyCardHeight(card, list->viewport()->width());
                heights.insert(height);
                sum += height;
            }
            // With equal rows the sum would prove little. The value -1 cannot match a list's
            // height, so the comparison fails in that case.
            return heights.size() > 1 ? sum : -1; // the rows must really differ
        };
        auto load = start(f.state->_loadContent());
        QTRY_VERIFY(load->done);
        QTRY_COMPARE(list->model()->rowCount(), 50);
        QTRY_COMPARE(list->height(), rowsHeight());

        QVERIFY(click(view.findChild<QPushButton*>("policiesMoreButton")));
        // The second page brings ids 51 to 57, which makes 57 rows.
        QTRY_COMPARE(list->model()->rowCount(), 57);
        QTRY_COMPARE(list->height(), rowsHeight());

        const int wide = list->height();
        view.resize(420, 800);
        // Waits for the narrower width to arrive. Without this, the next comparison could pass on
        // the old layout, where height and sum still agree.
        QTRY_VERIFY(list->viewport()->width() < 420);
        QTRY_COMPARE(list->height(), rowsHeight());
        QVERIFY(list->height() > wide); // the long titles now take two lines
    }

    // The accept column is what the launcher answers when asked to open a link, and an empty
    // notice means that none may be shown.
    void sourceLink_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("notice");
        // The capitals in the host must not matter when it is checked for being official.
        QTest::newRow("official, opened") << "https://WWW.Hubei.GOV.CN/a" << true << "";
        QTest::newRow("official, browser refuses")
            << "http://www.gov.cn/" << false << "无法打开浏览器，请稍后重试";
        // This host ends in the letters gov.cn but has no dot before them, so a bare comparison of
        // endings would let it through.
        QTest::newRow("look-alike host") << "https://fakegov.cn/" << true << "官方来源链接不可用";
        QTest::newRow("ftp") << "ftp://www.gov.cn/a" << true << "官方来源链接不可用";
        // The host is official here; the part before the @ sign alone is enough to refuse the
        // link.
        QTest::newRow("user-info") << "https://a@www.gov.cn/" << true << "官方来源链接不可用";
        QTest::newRow("empty") << "" << true << "官方来源链接不可用";
    }
    void sourceLink() {
        QFETCH(QString, url);
        QFETCH(bool, accept);
        QFETCH(QString, notice);
        StateFixture f;
        QVERIFY(f.startState());
        f.platform.launcher->accept = accept;
        QSignalSpy spy(f.state.get(), &HomePageState::noticeRequested);
        auto open = start(f.state->_openPolicySource(url));
        QTRY_VERIFY(open->done);
        QCOMPARE(notices(spy), notice.isEmpty() ? QStringList{} : QStringList{notice});
        // When the browser refuses, the launcher has still been asked once. Just the rows with the
        // notice about an unusable link must not reach it at all.
        const bool usable = notice != QStringLiteral("官方来源链接不可用");
        QCOMPARE(f.platform.launcher->opened.size(), usable ? 1 : 0);
        if (usable)
            QCOMPARE(f.platform.launcher->opened.first(), QUrl(url));
    }

    // Twelve policies give five cards; with fewer than five, each policy gets one.
    void homePageListsTheFirstFivePolicies_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("cards");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("twelve") << 12 << 5;
    }
    void homePageListsTheFirstFivePolicies() {
        QFETCH(int, items);
        QFETCH(int, cards);
        StateFixture f;
        f.backend.on("GET", "/api/content", Reply::json(policiesPage(items)));
        QVERIFY(f.startState());
        HomeView view(*f.state);
        view.resize(900, 900);
        view.show();
        auto load = start(f.state->_loadContent());
        QTRY_VERIFY(load->done);
        QTRY_COMPARE(view.findChildren<PolicyCard*>().size(), cards);
        QTRY_COMPARE(view.findChild<QLabel*>("homePoliciesEmpty")->isVisible(), items == 0);
        // The first card is looked at just when there is one, since first() needs a list that is
        // not empty. It shows the formatted date and the guest form, as nobody is logged in.
        if (cards > 0) {
            QCOMPARE(view.findChildren<PolicyCard*>().first()->data().date,
                     QStringLiteral("2024年5月1日"));
            QVERIFY(view.findChildren<PolicyCard*>().first()->data().guest);
        }
    }

    void homeShortcutsAndGrid() {
        StateFixture f;
        f.backend.on("GET", "/api/content", Reply::json(QJsonArray{}));
        f.backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        f.state->_guestBrowsing = true;
        HomeView view(*f.state);
        view.resize(900, 900);
        view.show();
        // The button is looked up while still hidden: it exists for guests too, and logging in
        // shows the same button without building a new view.
        auto* trades = view.findChild<QPushButton*>("homeTradesShortcut");
        QTRY_VERIFY(view.findChild<QPushButton*>("homeServicesShortcut")->isVisible());
        QVERIFY(!trades->isVisible());
        logIn(*f.state);
        QTRY_VERIFY(trades->isVisible());
        auto* slogan = view.findChild<QLabel*>("homeSlogan");
        QCOMPARE(slogan->text(), QStringLiteral("查政策、找服务就找Yorvane"));
        QCOMPARE(slogan->font().families().mid(0, 2),
                 (QStringList{QStringLiteral("KaiTi"), QStringLiteral("STKaiti")}));
        QCOMPARE(slogan->font().hintingPreference(), QFont::PreferNoHinting);

        // Picking a category on the home grid opens the services page with that category.
        QVERIFY(click(view.grid()->tiles()[8]));
        QTRY_COMPARE(f.backend.countOf("/api/services"), 1);
        QCOMPARE(f.state->_navIndex, 2);
        QCOMPARE(f.state->_serviceCategory, QStringLiteral("法律服务"));
        QVERIFY(
            f.backend.requestsTo("/api/services")
                .first()
                .query.contains(QStringLiteral("category=") + encodeQueryComponent("法律服务")));
        // The tile's selection follows the state's category and may change a moment after the
        // request, so it is polled.
        QTRY_VERIFY(view.grid()->tiles()[8]->isSelected());
    }

    void dialogCategoryKeepsTheHomePage() {
        StateFixture f;
        f.backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        // Leaves an old search in both the field and the stored query, to show that choosing a
        // category drops it.
        f.state->_search->setText(QStringLiteral("旧搜索"));
        f.state->_servicesQuery = QStringLiteral("旧搜索");
        HomeView view(*f.state);
        view.resize(900, 900);
        view.show();
        // Tile 9 opens the dialog with the full set of categories and does not load anything by
        // itself.
        QVERIFY(click(view.grid()->tiles()[9]));
        ServiceCategoriesDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ServiceCategoriesDialog>()));
        const QList<QPushButton*> chips = dialog->findChildren<QPushButton*>("serviceCategoryChip");
        QCOMPARE(chips.size(), 28);
        QCOMPARE(chips[25]->text(), QStringLiteral("贷款"));
        QVERIFY(click(chips[25]));
        QTRY_COMPARE(f.backend.countOf("/api/services"), 1);
        // The query is compared as a whole, so a leftover search word would make it differ.
        QCOMPARE(f.backend.requestsTo("/api/services").first().query,
                 query({{"limit", "100"}, {"offset", "0"}, {"category", "贷款"}}));
        // A category picked in the dialog leaves the page index at 0, whereas a category tile on
        // the grid itself moves it to 2.
        QCOMPARE(f.state->_navIndex, 0);
        QCOMPARE(f.state->_search->text(), QString());
        QTRY_COMPARE(f.state->_serviceCategory, QStringLiteral("贷款"));
        // 贷款 was chosen in the dialog, so no tile on the grid may light up, including the one that
        // opened it.
        for (CategoryTile* tile : view.grid()->tiles())
            QVERIFY(!tile->isSelected());
    }

    void consultingFromARelatedInstitutionClosesBothPages() {
        StateFixture f;
        f.backend.on("GET", "/api/content/3",
                     Reply::json(QJsonObject{{"id", 3}, {"title", "商标品牌扶持政策"}}));
        // The title and this service share 商标, which is what gives the article page an institution
        // to click.
        f.backend.on("GET", "/api/services",
                     Reply::json(QJsonArray{QJsonObject{{"id", 1},
                                                        {"title", "商标注册"},
                                                        {"category", "商标专利"},
                                                        {"provider_username", "ip"},
                                                        {"provider_name", "知产所"}}}));
        QVERIFY(f.startState());
        logIn(*f.state);
        auto open = start(f.state->_showArticle(QJsonObject{{"id", 3}}));
        ArticlePage* article = nullptr;
        QTRY_VERIFY((article = openDialog<ArticlePage>()));
        QPushButton* related = nullptr;
        QTRY_VERIFY((related = child<QPushButton>(article, "relatedInstitution")));
        QVERIFY(click(related));
        InstitutionPage* institution = nullptr;
        // The institution page opens while the article page is still there, so two dialogs are
        // stacked when the consult button is pressed.
        QTRY_VERIFY((institution = openDialog<InstitutionPage>()));
        QPushButton* consult = nullptr;
        QTRY_VERIFY((consult = child<QPushButton>(institution, "serviceConsultButton")));
        QVERIFY(click(consult));
        // Nothing here closes a dialog by hand: the one click on consult has to end the article's
        // call and take both pages down.
        QTRY_VERIFY(open->done);
        QTRY_VERIFY(!openDialog<InstitutionPage>());
        QVERIFY(!openDialog<ArticlePage>());
    }
};

// The test class has Q_OBJECT in a .cpp file, so the generated moc code has to be included after
// it; without that include the program would not link.
QTEST_MAIN(HallContentTest)
#include "hall_content_test.moc"
