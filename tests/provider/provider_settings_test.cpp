// The institution workbench against a scripted loopback backend: loading the own services
// and profile, the services module with its edit dialog and listing button, the settings
// module's review and location cards, the location dialog and the qualification dialog.
#include "base/request_errors.h"
#include "platform/platform.h"
#include "provider/location_dialog.h"
#include "provider/provider_services_view.h"
#include "provider/provider_settings_view.h"
#include "provider/qualification_dialog.h"
#include "provider/service_edit_dialog.h"
#include "provider/workbench_card.h"
#include "provider_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// The two records differ in each field, so a mix-up between rows shows: 11 is active and approved,
// 12 is inactive, pending and without a description. Tests rely on the ids and on the order. The
// toggle test rewrites element 0 and expects it to be 11, and the edit test uses 12 to see an
// inactive service stay inactive.
const QJsonArray kTwoServices{QJsonObject{{"id", 11},
                                          {"title", QStringLiteral("代理记账")},
                                          {"description", "d"},
                                          {"category", QStringLiteral("财税")},
                                          {"active", true},
                                          {"review_status", "approved"}},
                              QJsonObject{{"id", 12},
                                          {"title", QStringLiteral("商标注册")},
                                          {"description", ""},
                                          {"category", QStringLiteral("知识产权")},
                                          {"active", false},
                                          {"review_status", "pending"}}};

// The file open dialog as the user answers it: the next chosen path, or none (cancelled).
class ChosenFile : public FileDialogs {
public:
    // Read at the moment the picker is asked and not cleared afterwards, so set it before pressing
    // upload; the same path is handed out again until a test changes it.
    std::optional<QString> next;
    // Overwritten on each openFile. Empty means the picker has not been asked yet, which the
    // upload test uses to know that its first press got through.
    QStringList filtersSeen;
    // Nothing is awaited in here, so the answer is ready without a turn of the event loop.
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList nameFilters) override {
        filtersSeen = nameFilters;
        co_return next;
    }
    // Required by the interface. It answers as cancelled, so a save request would get no path to
    // write to.
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override {
        co_return std::nullopt;
    }
};

// Makes a file of an exact length by resizing it, without building the bytes in memory. The file
// lives in `dir` and is removed with it, so `dir` must outlive the upload that reads it. If the
// file cannot be opened the path is returned all the same, and the failure surfaces in the
// caller's checks.
QString fileOfSize(QTemporaryDir& dir, const QString& name, qint64 size) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.resize(size);
        file.close();
    }
    return file.fileName();
}

} // namespace

// Each test builds its own fixture, so scripted replies and recorded requests start fresh. A later
// `on` for the same method and path replaces the earlier reply, which is how tests change the
// server's mind halfway. `countOf` counts a path whatever the method, while `posted` returns the
// bodies of the POSTs, so an expected count often adds a POST and its reload.
class ProviderSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // `requests` is the number expected at each of the two endpoints, 0 or 1, and the test also
    // uses it as a yes or no for whether anything should load.
    void loadsOnlyForOwners_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<int>("requests");
        QTest::newRow("owner") << ownerRecord() << 1;
        // The key is present but holds JSON null. That has to count as having no owner above, so a
        // check for the key's mere presence would lock this owner out.
        QTest::newRow("owner with null owner id")
            << QJsonObject{{"id", 5}, {"role", "provider"}, {"institution_owner_id", QJsonValue()}}
            << 1;
        // Same role as the owner rows; the non-null owner id alone makes this user staff.
        QTest::newRow("staff") << QJsonObject{{"id", 6},
                                              {"role", "provider"},
                                              {"institution_owner_id", 5}}
                               << 0;
        QTest::newRow("customer") << QJsonObject{{"id", 7}, {"role", "customer"}} << 0;
    }

    void loadsOnlyForOwners() {
        QFETCH(QJsonObject, user);
        QFETCH(int, requests);
        WorkbenchFixture f(user);
        QVERIFY(f.state);
        // The services answer late enough that both requests are seen while it waits, even
        // on a loaded machine.
        f.backend.on("GET", "/api/provider/services", Reply::json(kTwoServices).after(3000));
        f.backend.on("GET", "/api/provider/profile",
                     Reply::json(QJsonObject{{"city", QStringLiteral("成都")}}));
        // `start` hands back a handle whose `done` and `error` can be watched while the load goes
        // on. For staff and customers the load is expected to end without sending anything.
        auto run = start(f.state->_loadProviderServices());
        if (requests) {
            // Both go out at once: the profile is asked while the services still wait.
            // The two arrive on separate connections, in either order.
            QTRY_COMPARE(f.backend.countOf("/api/provider/profile"), 1);
            QTRY_COMPARE(f.backend.countOf("/api/provider/services"), 1);
            // Holds because the 3000 ms delay outlasts the two waits above. Shortening that delay
            // could let the load finish first and make this check fail at random.
            QVERIFY(!run->done);
        }
        // This wait must cover the 3000 ms delay, which fits within the 5 seconds QTRY_VERIFY
        // allows by default.
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        // Read after the run has ended, so a 0 here means that the whole load went by without a
        // request, not that it was still to come.
        QCOMPARE(f.backend.countOf("/api/provider/services"), requests);
        QCOMPARE(f.backend.countOf("/api/provider/profile"), requests);
        QCOMPARE(f.state->_providerServices.size(), requests ? 2 : 0);
        QCOMPARE(f.state->_providerProfile.value("city").toString(),
                 requests ? QStringLiteral("成都") : QString());
    }

    // The second load gets a valid but empty service list together with a failing profile. If the
    // list were taken over before the profile's result was known, the size would drop from 2 to 0,
    // so the final check shows that a half-successful load changes nothing.
    void failedLoadKeepsWhatWasShown() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/services", Reply::json(kTwoServices));
        // No profile is scripted for this first load, so it depends on what the fixture answers by
        // default. The final size of 2 also proves that this load succeeded.
        auto first = start(f.state->_loadProviderServices());
        QTRY_VERIFY(first->done);
        f.backend.on("GET", "/api/provider/services", Reply::json(QJsonArray{}));
        f.backend.on("GET", "/api/provider/profile", Reply::error(500, QStringLiteral("坏了")));
        auto second = start(f.state->_loadProviderServices());
        QTRY_VERIFY(second->done);
        QVERIFY(second->error);
        QCOMPARE(f.state->_providerServices.size(), 2);
    }

    void anAnswerThatIsNoListKeepsWhatWasShown() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/services", Reply::json(kTwoServices));
        auto first = start(f.state->_loadProviderServices());
        QTRY_VERIFY(first->done);
        // The status is a success and the records are the same, but they sit in an object under
        // `items` instead of a bare array. This must be reported as an error and not read as an
        // empty list, which would wipe the two services on show.
        f.backend.on("GET", "/api/provider/services",
                     Reply::json(QJsonObject{{"items", kTwoServices}}));
        auto second = start(f.state->_loadProviderServices());
        QTRY_VERIFY(second->done);
        QVERIFY(second->error);
        QCOMPARE(errorText(second->error), QStringLiteral("服务端返回的数据格式不正确。"));
        QCOMPARE(f.state->_providerServices.size(), 2);
    }

    // While a save runs, "取消", Escape and a second "保存" change nothing; the dialog closes
    // when the save has answered, and the save happened once.
    void aRunningSaveIsNotCutShort() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        ProviderServicesView view(*f.state);
        view.resize(700, 600);
        view.show();
        // The 400 ms delay keeps the save pending while the test tries to leave the dialog. With
        // an immediate answer the dialog might be closed before those attempts ran.
        f.backend.on("POST", "/api/provider/services",
                     Reply::json(QJsonObject{{"id", 20}}, 201).after(400));
        QVERIFY(click(view.findChild<QPushButton*>("addServiceButton")));
        ServiceEditDialog* dialog = nullptr;
        // The dialog may appear only after the click has returned, hence the wait. The assignment
        // sits in its own parentheses so that the macro both stores the pointer and tests it for
        // null.
        QTRY_VERIFY((dialog = openDialog<ServiceEditDialog>()));
        // Attached before the save and read afterwards, because the dialog itself may no longer
        // exist once it has finished.
        QSignalSpy finished(dialog, &QDialog::finished);
        typeText(child<QLineEdit>(dialog, "serviceTitleField"), QStringLiteral("新公司注册"));
        auto* cancel = child<QPushButton>(dialog, "serviceCancelButton");
        QVERIFY(click(child<QPushButton>(dialog, "serviceSaveButton")));
        // Checked straight after the click with no wait, so the dialog has to lock its controls
        // before it first gives way to the event loop.
        QVERIFY(!cancel->isEnabled());
        // Three separate ways out follow: the button, the Escape key and the window's close. Each
        // takes its own route through QDialog, so blocking one does not block the others.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE(finished.size(), 1);
        // The signal carries the result code. Accepted shows that the finished save closed the
        // dialog; one of the earlier attempts taking effect late would have given Rejected.
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Accepted));
        QCOMPARE(posted(f.backend, "/api/provider/services").size(), 1);
    }

    void servicesModuleListsAndToggles() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        ProviderServicesView view(*f.state);
        view.resize(700, 600);
        view.show();
        auto* empty = view.findChild<QLabel*>("providerServicesEmpty");
        // `isVisible` is false for a child of a hidden window, so `view.show()` has to come before
        // checks like this one.
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("还没有服务项目。"));

        f.backend.on("GET", "/api/provider/services", Reply::json(kTwoServices));
        auto load = start(f.state->_loadProviderServices());
        QTRY_VERIFY(load->done);
        // `cardFor` gives null for an id without a row. Waiting for both cards keeps the
        // dereferences below valid.
        QTRY_VERIFY(view.cardFor(11) && view.cardFor(12));
        QVERIFY(!empty->isVisible());
        QCOMPARE(view.cardFor(11)->title(), QStringLiteral("代理记账"));
        QCOMPARE(view.cardFor(11)->subtitle(), QStringLiteral("价格由沟通确认 · 上架"));
        QCOMPARE(view.cardFor(12)->subtitle(), QStringLiteral("价格由沟通确认 · 已下架"));
        // This pointer is used again after the reload, which works because the row and its button
        // are updated in place.
        auto* toggleListed = child<QToolButton>(view.cardFor(11), "toggleServiceButton");
        // The tooltip names what a press will do, the subtitle what is true now, so the two are
        // opposites: listed 11 offers unlisting, and unlisted 12 offers listing.
        QCOMPARE(toggleListed->toolTip(), QStringLiteral("下架"));
        QCOMPARE(child<QToolButton>(view.cardFor(12), "toggleServiceButton")->toolTip(),
                 QStringLiteral("上架"));

        // Unlisting sends only `active` false, then reloads the own and the public lists.
        f.backend.on("POST", "/api/provider/services/11", Reply::json(QJsonObject{{"ok", true}}));
        QJsonArray after = kTwoServices;
        // `toObject` returns a copy, so the changed record has to be put back into the array.
        // `kTwoServices` itself stays as it was for the other tests.
        QJsonObject unlisted = after[0].toObject();
        unlisted["active"] = false;
        after[0] = unlisted;
        // Scripted before the press, so that the reload which follows the POST already finds
        // service 11 inactive.
        f.backend.on("GET", "/api/provider/services", Reply::json(after));
        // Taken right before the press because the public list may have been loaded earlier; what
        // counts is the increase by one.
        const int publicLoads = f.backend.countOf("/api/services");
        QWidget* card = view.cardFor(11);
        QVERIFY(click(toggleListed));
        QTRY_COMPARE(view.cardFor(11)->subtitle(), QStringLiteral("价格由沟通确认 · 已下架"));
        QTRY_COMPARE(f.backend.countOf("/api/services"), publicLoads + 1);
        // Comparing the whole list checks two things at once: one POST was made, and its body
        // holds `active` and no other field.
        QCOMPARE(posted(f.backend, "/api/provider/services/11"),
                 (QList<QJsonObject>{QJsonObject{{"active", false}}}));
        QCOMPARE(view.cardFor(11), card); // the row was kept, not rebuilt
        QCOMPARE(toggleListed->toolTip(), QStringLiteral("上架"));
    }

    void addingSendsOneServiceForADoublePress() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        ProviderServicesView view(*f.state);
        view.resize(700, 600);
        view.show();
        // The delay leaves time for the second press to fall while the first save is still
        // running.
        f.backend.on("POST", "/api/provider/services",
                     Reply::json(QJsonObject{{"id", 20}}, 201).after(400));
        QVERIFY(click(view.findChild<QPushButton*>("addServiceButton")));
        ServiceEditDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ServiceEditDialog>()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("新增服务"));
        auto* category = child<QLineEdit>(dialog, "serviceCategoryField");
        // A new service starts with this category filled in. The test leaves it alone and expects
        // it in the request.
        QCOMPARE(category->text(), QStringLiteral("企业服务"));
        QCOMPARE(child<QLineEdit>(dialog, "serviceTitleField")->maxLength(), 120);
        QCOMPARE(category->maxLength(), 80);
        // The blanks around the title and after the description are typed on purpose; the request
        // below must carry both texts without them.
        typeText(child<QLineEdit>(dialog, "serviceTitleField"), QStringLiteral(" 新公司注册 "));
        typeText(child<QPlainTextEdit>(dialog, "serviceDescriptionField"),
                 QStringLiteral("全程代办 "));
        auto* save = child<QPushButton>(dialog, "serviceSaveButton");
        QVERIFY(click(save));
        // The button must be off as soon as the first press returns; that is what makes the second
        // press harmless.
        QVERIFY(!save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!openDialog<ServiceEditDialog>());
        // No load ran before, so the count starts at 0. Two POSTs would also reach 2 for a moment,
        // which is why the bodies are compared next.
        QTRY_COMPARE(f.backend.countOf("/api/provider/services"), 1 + 1); // the POST, one reload
        // `active` is not asked for in this test, yet a new service is sent as listed.
        QCOMPARE(posted(f.backend, "/api/provider/services"),
                 (QList<QJsonObject>{QJsonObject{{"title", QStringLiteral("新公司注册")},
                                                 {"description", QStringLiteral("全程代办")},
                                                 {"category", QStringLiteral("企业服务")},
                                                 {"active", true}}}));
    }

    void editKeepsListingAndStaysOpenOnRefusal() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/services", Reply::json(kTwoServices));
        auto load = start(f.state->_loadProviderServices());
        QTRY_VERIFY(load->done);
        // Built after the load, unlike in the toggle test. `cardFor(12)` is used below without
        // waiting, so the view has to fill itself from the state it is given and not just from
        // later changes.
        ProviderServicesView view(*f.state);
        view.resize(700, 600);
        view.show();
        // This dialog reports a refusal through the page's notice signal. The qualification dialog
        // further down uses a line of its own instead.
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        f.backend.on("POST", "/api/provider/services/12",
                     Reply::error(400, QStringLiteral("服务名称不能超过120个字符。")));
        QVERIFY(click(child<QToolButton>(view.cardFor(12), "editServiceButton")));
        ServiceEditDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ServiceEditDialog>()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("编辑服务"));
        auto* title = child<QLineEdit>(dialog, "serviceTitleField");
        QCOMPARE(title->text(), QStringLiteral("商标注册"));
        // The text goes in behind the existing title, since the cursor stands at the end of a
        // prefilled line edit: 商标注册 becomes 商标注册加急.
        typeText(title, QStringLiteral("加急"));
        auto* save = child<QPushButton>(dialog, "serviceSaveButton");
        QVERIFY(click(save));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("服务名称不能超过120个字符。"));
        // Waited for, because the notice may be raised before the dialog has switched its controls
        // back on.
        QTRY_VERIFY(save->isEnabled());
        QVERIFY(dialog->isVisible());
        QCOMPARE(title->text(), QStringLiteral("商标注册加急"));
        // Replaces the refusal, so a second press in the same dialog can succeed with the text
        // already typed.
        f.backend.on("POST", "/api/provider/services/12", Reply::json(QJsonObject{{"ok", true}}));
        QVERIFY(click(save));
        QTRY_VERIFY(!openDialog<ServiceEditDialog>());
        const QList<QJsonObject> bodies = posted(f.backend, "/api/provider/services/12");
        QCOMPARE(bodies.size(), 2);
        // Both attempts were recorded, and the last is the accepted one. `active` is still false
        // although the dialog was saved: sending true here, as adding does, would list a service
        // its owner had taken down.
        QCOMPARE(bodies.last(), (QJsonObject{{"title", QStringLiteral("商标注册加急")},
                                             {"description", ""},
                                             {"category", QStringLiteral("知识产权")},
                                             {"active", false}}));
    }

    void settingsCardsShowTheReviewAndCity_data() {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("city");
        // An empty profile is what the cards face before anything is submitted, so each missing
        // key needs its own fallback text.
        QTest::newRow("nothing yet")
            << QJsonObject{} << QStringLiteral("资质状态：未提交")
            << QStringLiteral("服务项目需经运营审核后公开展示。可上传营业执照和资质资料。")
            << QStringLiteral("所在城市：未填写");
        // The note contains markup on purpose. It must appear letter for letter, tags included.
        QTest::newRow("reviewed") << QJsonObject{{"qualification_status", "rejected"},
                                                 {"review_note",
                                                  QStringLiteral("<b>请补充</b>营业执照")},
                                                 {"city", QStringLiteral("成都")}}
                                  << QStringLiteral("资质状态：未通过")
                                  << QStringLiteral("<b>请补充</b>营业执照")
                                  << QStringLiteral("所在城市：成都");
        // An empty string has to read the same as a missing city, and a missing note must bring
        // back the standard explanation even though a status is present.
        QTest::newRow("empty city")
            << QJsonObject{{"qualification_status", "pending"}, {"city", ""}}
            << QStringLiteral("资质状态：审核中")
            << QStringLiteral("服务项目需经运营审核后公开展示。可上传营业执照和资质资料。")
            << QStringLiteral("所在城市：未填写");
    }

    void settingsCardsShowTheReviewAndCity() {
        QFETCH(QJsonObject, profile);
        QFETCH(QString, status);
        QFETCH(QString, note);
        QFETCH(QString, city);
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/profile", Reply::json(profile));
        // Built before the load, so the cards first show the empty state and have to follow the
        // profile when it arrives.
        ProviderSettingsView view(*f.state, AccountEntries{});
        auto load = start(f.state->_loadProviderServices());
        QTRY_VERIFY(load->done);
        auto* review = view.findChild<WorkbenchCard*>("qualificationCard");
        // Waiting on the title is enough: the other texts are read directly and so must be set in
        // the same update.
        QTRY_COMPARE(review->title(), status);
        QCOMPARE(review->subtitle(), note);
        // QLabel guesses the format by default and would render the `<b>` in the note as bold.
        // Plain text is what keeps text from the server from being interpreted.
        QCOMPARE(view.findChild<QLabel*>("qualificationCardSubtitle")->textFormat(), Qt::PlainText);
        QCOMPARE(view.findChild<WorkbenchCard*>("locationCard")->title(), city);
    }

    void locationSplitsRegionsAndReloads() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        // The regions arrive as a string that contains JSON, not as an array, so they need a
        // second parse before they can be shown joined by 、. On saving they go out as a real
        // array.
        f.backend.on("GET", "/api/provider/profile",
                     Reply::json(QJsonObject{{"city", QStringLiteral("成都")},
                                             {"service_regions", "[\"成都\",\"重庆\"]"}}));
        auto load = start(f.state->_loadProviderServices());
        QTRY_VERIFY(load->done);
        ProviderSettingsView view(*f.state, AccountEntries{});
        view.resize(700, 900);
        view.show();
        f.backend.on("POST", "/api/provider/location", Reply::json(QJsonObject{{"ok", true}}));

        QVERIFY(click(view.findChild<WorkbenchCard*>("locationCard")));
        LocationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<LocationDialog>()));
        auto* cityField = child<QLineEdit>(dialog, "locationCityField");
        auto* regions = child<QPlainTextEdit>(dialog, "locationRegionsField");
        QCOMPARE(cityField->text(), QStringLiteral("成都"));
        QCOMPARE(cityField->maxLength(), 40);
        QCOMPARE(regions->toPlainText(), QStringLiteral("成都、重庆"));
        regions->selectAll();
        // Together with the Return and the last line this covers four kinds of separator: 、 and ，
        // and the ASCII comma and a line break. The two 、 after 拉萨 leave empty pieces that must be
        // dropped, so five regions remain.
        typeText(regions, QStringLiteral("西安、兰州，昆明,贵阳"));
        QTest::keyClick(regions, Qt::Key_Return);
        typeText(regions, QStringLiteral("拉萨、、"));
        // Selecting first makes the typed text replace 成都 instead of being added to it. The blanks
        // around the new city must be gone in the request.
        cityField->selectAll();
        typeText(cityField, QStringLiteral(" 西安 "));
        const int profileLoads = f.backend.countOf("/api/provider/profile");
        const int publicLoads = f.backend.countOf("/api/services");
        QVERIFY(click(child<QPushButton>(dialog, "locationSaveButton")));
        QTRY_VERIFY(!openDialog<LocationDialog>());
        QTRY_COMPARE(f.backend.countOf("/api/services"), publicLoads + 1);
        // Read without a wait, so the own profile must have been asked for by the time the public
        // reload is seen.
        QCOMPARE(f.backend.countOf("/api/provider/profile"), profileLoads + 1);
        QCOMPARE(posted(f.backend, "/api/provider/location"),
                 (QList<QJsonObject>{QJsonObject{
                     {"city", QStringLiteral("西安")},
                     {"service_regions", QJsonArray{"西安", "兰州", "昆明", "贵阳", "拉萨"}}}}));

        // Emptied fields send an empty city and no regions.
        QVERIFY(click(view.findChild<WorkbenchCard*>("locationCard")));
        QTRY_VERIFY((dialog = openDialog<LocationDialog>()));
        // Looked up again because the earlier field pointers belong to the dialog that has closed.
        auto* emptiedCity = child<QLineEdit>(dialog, "locationCityField");
        emptiedCity->selectAll();
        QTest::keyClick(emptiedCity, Qt::Key_Backspace);
        auto* emptiedRegions = child<QPlainTextEdit>(dialog, "locationRegionsField");
        emptiedRegions->selectAll();
        QTest::keyClick(emptiedRegions, Qt::Key_Backspace);
        QVERIFY(click(child<QPushButton>(dialog, "locationSaveButton")));
        QTRY_VERIFY(!openDialog<LocationDialog>());
        // The empty values are sent and not left out, which lets an owner clear what was saved
        // before. An empty text must give an empty array, not an array with one empty string.
        QCOMPARE(posted(f.backend, "/api/provider/location").last(),
                 (QJsonObject{{"city", ""}, {"service_regions", QJsonArray{}}}));
    }

    void qualificationNeedsTheTermsAndShowsRefusals() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        // Set directly, without a load, to show that the dialog takes the organisation name from
        // the profile held in the state.
        f.state->_providerProfile = QJsonObject{{"organization_name", QStringLiteral("云帆")}};
        // The documents already on the server are fetched before the dialog opens, so this reply
        // has to be in place before the task starts.
        f.backend.on(
            "GET", "/api/provider/qualification/attachments",
            Reply::json(QJsonArray{QJsonObject{{"filename", QStringLiteral("执照.pdf")}}}));
        // The task stays open as long as the dialog does, which lets `run->done` serve below as
        // the sign that the whole submission has ended.
        auto run = start(f.state->_submitProviderQualification());
        QualificationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<QualificationDialog>()));
        QCOMPARE(dialog->documentCount(), 1);
        QCOMPARE(child<QLabel>(dialog, "qualificationDocumentName")->text(),
                 QStringLiteral("执照.pdf"));
        QCOMPARE(child<QLineEdit>(dialog, "qualificationNameField")->text(),
                 QStringLiteral("云帆"));
        auto* error = child<QLabel>(dialog, "qualificationError");
        auto* submit = child<QPushButton>(dialog, "qualificationSubmitButton");
        auto* box = child<QCheckBox>(dialog, "qualificationTermsBox");
        auto* cancel = child<QPushButton>(dialog, "qualificationCancelButton");

        // Without the box nothing is sent.
        QVERIFY(click(submit));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("请阅读并勾选同意账号认证服务条款"));
        // Still 0 although the attachments were fetched: the backend counts exact paths, so that
        // longer path does not add to this one.
        QCOMPARE(f.backend.countOf("/api/provider/qualification"), 0);

        // A refusal shows in the dialog's red line; the controls rest while it runs.
        f.backend.on(
            "POST", "/api/provider/qualification",
            Reply::error(409, QStringLiteral("协议内容已更新，请重新阅读并勾选同意后再试。"))
                .after(300));
        // The click lands near the left edge at half height, where a check box draws its
        // indicator. The next line makes sure it took effect, since the submission depends on it.
        QVERIFY(click(box, QPoint(4, box->height() / 2)));
        QVERIFY(box->isChecked());
        typeText(child<QPlainTextEdit>(dialog, "qualificationSummaryField"),
                 QStringLiteral(" 代理记账许可 "));
        QVERIFY(click(submit));
        QVERIFY(!submit->isEnabled() && !cancel->isEnabled() && !box->isEnabled());
        // Waits on the text, because the line is already visible with the earlier message about
        // the terms.
        QTRY_COMPARE(error->text(), QStringLiteral("协议内容已更新，请重新阅读并勾选同意后再试。"));
        // Checked without a wait, so the controls must be back on by the time the new message can
        // be seen.
        QVERIFY(submit->isEnabled() && cancel->isEnabled() && box->isEnabled());
        QVERIFY(dialog->isVisible());
        QJsonObject body = posted(f.backend, "/api/provider/qualification").first();
        // The one box stands for both consents. Comparing with a JSON true also fails for a
        // missing key or a 1.
        QCOMPARE(body.value("terms_accepted"), QJsonValue(true));
        QCOMPARE(body.value("privacy_read"), QJsonValue(true));
        QVERIFY(body.value("document_digests").isObject());
        QCOMPARE(body.value("organization_name").toString(), QStringLiteral("云帆"));
        QCOMPARE(body.value("qualification_summary").toString(), QStringLiteral("代理记账许可"));
        // Compared as a JSON value on purpose: `toString` would give an empty text for a missing
        // or null key too, while this demands an empty string.
        QCOMPARE(body.value("expires_at"), QJsonValue(QString()));

        // Accepted: the dialog closes and the review card's profile reloads.
        f.backend.on("POST", "/api/provider/qualification", Reply::json(QJsonObject{{"ok", true}}));
        const int profileLoads = f.backend.countOf("/api/provider/profile");
        QVERIFY(click(submit));
        QTRY_VERIFY(run->done);
        QVERIFY(!openDialog<QualificationDialog>());
        // Read right after the task has ended, so the reload has to be part of the task and not
        // something left running behind it.
        QCOMPARE(f.backend.countOf("/api/provider/profile"), profileLoads + 1);
    }

    void qualificationUploadsDocumentsUpToEightMegabytes() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        // Shared between the test and the platform, so the test can change `next` while the dialog
        // is open.
        auto chooser = std::make_shared<ChosenFile>();
        Platform::instance().fileDialogs = chooser;
        QTemporaryDir dir;
        f.backend.on("GET", "/api/provider/qualification/attachments", Reply::json(QJsonArray{}));
        // The reply is worked out from the request: it echoes the file name and reports the length
        // of the decoded content, so the list shows what was really sent.
        f.backend.on(
            "POST", "/api/provider/qualification/attachments", [](const RecordedRequest& request) {
                const QJsonObject body = request.json();
                return Reply::json(
                    QJsonObject{{"id", 1},
                                {"filename", body.value("filename")},
                                {"size", QByteArray::fromBase64(
                                             body.value("content_base64").toString().toLatin1())
                                             .size()}},
                    201);
            });
        auto run = start(f.state->_submitProviderQualification());
        QualificationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<QualificationDialog>()));
        auto* upload = child<QPushButton>(dialog, "qualificationUploadButton");
        auto* error = child<QLabel>(dialog, "qualificationError");

        // Choosing nothing changes nothing.
        QVERIFY(click(upload));
        QTRY_VERIFY(!chooser->filtersSeen.isEmpty());
        QCOMPARE(
            chooser->filtersSeen,
            QStringList{QStringLiteral("入驻资料 (*.png *.jpg *.jpeg *.pdf *.txt *.docx *.xlsx)")});
        // An unwanted upload would need a moment to arrive, so the test lets the event loop run
        // before it counts.
        QTest::qWait(50);
        // The 1 is the GET that fetched the list when the dialog opened; an upload would make it
        // 2.
        QCOMPARE(f.backend.countOf("/api/provider/qualification/attachments"), 1);
        QCOMPARE(dialog->documentCount(), 0);

        // One byte over the limit is refused before anything is sent.
        chooser->next = fileOfSize(dir, QStringLiteral("big.pdf"), 8388609);
        QVERIFY(click(upload));
        // The limit is 8 × 1024 × 1024 = 8388608 bytes, and the file has 8388609.
        QTRY_COMPARE(error->text(), QStringLiteral("单个文件不能超过8MB"));
        QVERIFY(upload->isEnabled());
        QCOMPARE(f.backend.countOf("/api/provider/qualification/attachments"), 1);

        // Exactly 8 MiB goes, and the document joins the list.
        chooser->next = fileOfSize(dir, QStringLiteral("licence.pdf"), 8388608);
        QVERIFY(click(upload));
        // Base64 turns 8388608 bytes into 11184812 characters, and the body is encoded, sent and
        // parsed within this wait, hence the longer timeout.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->documentCount(), 1, 20000);
        QCOMPARE(child<QLabel>(dialog, "qualificationDocumentName")->text(),
                 QStringLiteral("licence.pdf"));
        // The first POST is already the good file, as neither the cancelled choice nor the
        // oversized file sent one.
        const QJsonObject sent =
            posted(f.backend, "/api/provider/qualification/attachments").first();
        QCOMPARE(sent.value("kind").toString(), QStringLiteral("file"));
        QCOMPARE(sent.value("filename").toString(), QStringLiteral("licence.pdf"));
        QCOMPARE(QByteArray::fromBase64(sent.value("content_base64").toString().toLatin1()).size(),
                 8388608);
        // A successful upload has to clear the message about the size left by the refused file.
        QVERIFY(!error->isVisible());
        QTRY_VERIFY(upload->isEnabled());
        // The task waits for the dialog, so it is closed here to let the task end before the
        // fixture goes.
        dialog->reject();
        QTRY_VERIFY(run->done);
    }

    void qualificationOpensNotWithoutItsDocuments() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        f.backend.on("GET", "/api/provider/qualification/attachments",
                     Reply::error(403, QStringLiteral("仅机构负责人可以管理机构设置。")));
        auto run = start(f.state->_submitProviderQualification());
        QTRY_VERIFY(run->done);
        // When the list of documents is refused, the task ends without showing a dialog. The
        // server's message therefore goes out as a page notice, there being no dialog line to hold
        // it.
        QVERIFY(!openDialog<QualificationDialog>());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("仅机构负责人可以管理机构设置。"));
    }
};

// Supplies `main` with an application object, which widgets need before they can be created. The
// .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ProviderSettingsTest)
#include "provider_settings_test.moc"
