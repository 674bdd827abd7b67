/*
 * Checks how the signed-in kind and the chosen index decide the navigation entries, the page shown
 * and the resets on a change of destination. Each check starts a fresh fixture, writes an identity
 * straight into the state with signIn, then calls the state's methods and compares fields or
 * return values. The identity is set after startState, so the checks read these values without a
 * real login. Most checks run once per row of the matching _data function; the load check also
 * counts requests reaching the fixture's backend.
 */
#include "shell/frame_page.h"
#include "state/home_page_state.h"
#include "state_fixture.h"
#include "ui/nav_destination.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace yvn;
using namespace yvn::test;

// Lets a test table hold FramePage values and QFETCH read them back through QVariant. It stands at
// global scope, outside any namespace, as the macro requires.
Q_DECLARE_METATYPE(yvn::FramePage)

namespace {

// Builds the smallest user record that tells the kinds apart by role and institution_owner_id. An
// owner has the provider role with a null owner id, staff carry the id 7. A name not listed
// becomes the role itself, so "admin" gives a record with role admin.
std::optional<QJsonObject> userRecord(const QString& kind) {
    if (kind == "guest")
        return std::nullopt;
    if (kind == "customer")
        return QJsonObject{{"role", "customer"}};
    if (kind == "owner")
        return QJsonObject{{"role", "provider"}, {"institution_owner_id", QJsonValue::Null}};
    if (kind == "staff")
        return QJsonObject{{"role", "provider"}, {"institution_owner_id", 7}};
    if (kind == "customerStaff")
        return QJsonObject{{"role", "customer"}, {"institution_owner_id", 7}};
    return QJsonObject{{"role", kind}};
}

// Writes user and token together so that they agree: a guest has neither and is marked as
// browsing, any other kind gets a token such as "token-owner". No request is sent. _guestBrowsing
// is left alone for signed-in kinds, so use a fresh state for each identity.
void signIn(HomePageState& state, const QString& kind) {
    state._user = userRecord(kind);
    if (kind == "guest") {
        state._token.reset();
        state._guestBrowsing = true;
    } else {
        state._token = QStringLiteral("token-%1").arg(kind);
    }
}

} // namespace

class FrameNavigationTest : public QObject {
    Q_OBJECT
private slots:
    void destinations_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("roles");
        const QStringList hall{"首页", "政策", "服务大厅"};
        QTest::newRow("guest") << "guest" << (hall + QStringList{"登录"})
                               << QStringList{"navHome", "navPolicies", "navServices", "navLogin"};
        // The roles stay the same for all signed-in kinds even where the last label differs, so
        // code that finds the button by navAccount works for customers and institutions alike.
        const QStringList loggedRoles{"navHome", "navPolicies", "navServices", "navMessages",
                                      "navAccount"};
        QTest::newRow("customer") << "customer" << (hall + QStringList{"消息", "我的"})
                                  << loggedRoles;
        QTest::newRow("owner") << "owner" << (hall + QStringList{"消息", "机构"}) << loggedRoles;
        QTest::newRow("staff of provider role")
            << "staff" << (hall + QStringList{"消息", "机构"}) << loggedRoles;
        QTest::newRow("admin") << "admin" << (hall + QStringList{"消息", "我的"}) << loggedRoles;
    }

    void destinations() {
        QFETCH(QString, kind);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, roles);
        StateFixture fixture;
        QVERIFY(fixture.startState());
        signIn(*fixture.state, kind);
        QStringList gotLabels;
        QStringList gotRoles;
        for (const NavDestination& d : fixture.state->_destinations(0)) {
            gotLabels << d.label;
            gotRoles << d.role;
            QCOMPARE(d.badge, 0);
        }
        // Whole lists are compared, so a missing, extra or reordered entry fails too; order
        // matters because the position is the index that _selectNav receives.
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotRoles, roles);
    }

    void unreadBadge_data() {
        QTest::addColumn<QJsonArray>("counts");
        QTest::addColumn<int>("badge");
        // The badge is the sum over conversations, and a null count adds nothing: 2 + 3 gives 5.
        QTest::newRow("with null and absent")
            << QJsonArray{2, QJsonValue::Null, 3, QJsonValue::Undefined} << 5;
        QTest::newRow("all zero") << QJsonArray{0, QJsonValue::Null} << 0;
        QTest::newRow("none") << QJsonArray{} << 0;
        QTest::newRow("one") << QJsonArray{1} << 1;
    }

    void unreadBadge() {
        QFETCH(QJsonArray, counts);
        QFETCH(int, badge);
        StateFixture fixture;
        QVERIFY(fixture.startState());
        signIn(*fixture.state, "customer");
        int id = 0;
        for (const QJsonValue& count : counts) {
            QJsonObject conversation{{"id", ++id}};
            if (!count.isUndefined())
                conversation.insert("unread_count", count);
            fixture.state->_conversations.append(conversation);
        }
        QCOMPARE(fixture.state->_unreadCount(), badge);
        const auto destinations = fixture.state->_destinations(fixture.state->_unreadCount());
        // The messages entry is fourth for a customer. value(3) returns a default entry when the
        // list is too short, so the comparison fails instead of reading out of range.
        QCOMPARE(destinations.value(3).label, QStringLiteral("消息"));
        QCOMPARE(destinations.value(3).badge, badge);
    }

    void pageForIndex_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<FramePage>("page");
        QTest::newRow("guest home") << "guest" << 0 << FramePage::Home;
        QTest::newRow("guest policies") << "guest" << 1 << FramePage::Policies;
        QTest::newRow("guest hall") << "guest" << 2 << FramePage::Services;
        QTest::newRow("guest messages") << "guest" << 3 << FramePage::GuestPrompt;
        // A guest has four entries, so 4 lies past the last one, yet it still leads to the prompt
        // and not to the home page.
        QTest::newRow("guest account") << "guest" << 4 << FramePage::GuestPrompt;
        QTest::newRow("customer messages") << "customer" << 3 << FramePage::Conversations;
        QTest::newRow("customer account") << "customer" << 4 << FramePage::Profile;
        QTest::newRow("owner account") << "owner" << 4 << FramePage::Provider;
        QTest::newRow("staff with provider role") << "staff" << 4 << FramePage::Staff;
        // The owner id outweighs the role: with id 7 even a customer role opens the staff page.
        QTest::newRow("staff with customer role") << "customerStaff" << 4 << FramePage::Staff;
        QTest::newRow("admin account") << "admin" << 4 << FramePage::Profile;
        // An index without a destination falls back to the home page.
        QTest::newRow("unknown index") << "customer" << 9 << FramePage::Home;
    }

    void pageForIndex() {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(FramePage, page);
        StateFixture fixture;
        QVERIFY(fixture.startState());
        signIn(*fixture.state, kind);
        fixture.state->_navIndex = index;
        QCOMPARE(fixture.state->_page(), page);
    }

    void guestChoosingLoginGoesToLoginPage_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("登录 at 3") << 3;
        QTest::newRow("4") << 4;
    }

    void guestChoosingLoginGoesToLoginPage() {
        QFETCH(int, index);
        StateFixture fixture;
        QVERIFY(fixture.startState());
        HomePageState& s = *fixture.state;
        signIn(s, "guest");
        // Start away from the expected result, at index 2 with a chat open, so that the checks
        // below prove a reset took place.
        s._navIndex = 2;
        s._activeConversation = QJsonObject{{"id", 1}};
        s._selectNav(index);
        QCOMPARE(s._guestBrowsing, false);
        QCOMPARE(s._navIndex, 0);
        QVERIFY(!s._activeConversation);
    }

    void providerInitialTab_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("transactions");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("tab");
        // Only an owner going to index 4 with the transactions flag lands on tab 1. In the first
        // four rows the earlier tab differs from the expected one, so a tab left untouched would
        // fail.
        QTest::newRow("owner, transactions") << "owner" << 4 << true << 0 << 1;
        QTest::newRow("owner, plain") << "owner" << 4 << false << 1 << 0;
        QTest::newRow("staff, transactions") << "staff" << 4 << true << 1 << 0;
        QTest::newRow("customer, transactions") << "customer" << 4 << true << 1 << 0;
        // Here the earlier tab is 1 and must stay 1, since index 2 is not the account page.
        QTest::newRow("other index keeps the tab") << "owner" << 2 << true << 1 << 1;
    }

    void providerInitialTab() {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(bool, transactions);
        QFETCH(int, before);
        QFETCH(int, tab);
        StateFixture fixture;
        QVERIFY(fixture.startState());
        HomePageState& s = *fixture.state;
        signIn(s, kind);
        s._providerInitialTab = before;
        s._activeConversation = QJsonObject{{"id", 3}};
        s._selectNav(index, transactions);
        QCOMPARE(s._navIndex, index);
        QCOMPARE(s._providerInitialTab, tab);
        // Choosing a destination closes an open chat.
        QVERIFY(!s._activeConversation);
    }

    void destinationsStartTheirLoads_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::newRow("home") << 0 << "/api/content";
        QTest::newRow("policies") << 1 << "/api/content";
        QTest::newRow("hall") << 2 << "/api/services";
    }

    void destinationsStartTheirLoads() {
        QFETCH(int, index);
        QFETCH(QString, path);
        StateFixture fixture;
        QVERIFY(fixture.startState());
        signIn(*fixture.state, "guest");
        // Forget the requests made during the start, or one of them could satisfy the count below
        // without _selectNav loading anything.
        fixture.backend.clearRequests();
        fixture.state->_selectNav(index);
        // The request arrives through the event loop, so wait for it; more than one is accepted.
        QTRY_VERIFY(fixture.backend.countOf(path) >= 1);
    }

    void goToLoginResetsTheFrame() {
        StateFixture fixture;
        QVERIFY(fixture.startState());
        HomePageState& s = *fixture.state;
        signIn(s, "guest");
        s._navIndex = 2;
        s._activeConversation = QJsonObject{{"id", 1}};
        // Attached after the fields are prepared, so signals emitted before this point are not
        // counted.
        QSignalSpy changed(&s, &HomePageState::changed);
        s._goToLogin();
        QCOMPARE(s._guestBrowsing, false);
        QCOMPARE(s._navIndex, 0);
        QVERIFY(!s._activeConversation);
        // Three fields are reset, but one notification is expected for them together.
        QTRY_COMPARE(changed.count(), 1);
    }
};

// Supplies main for this test program. The moc file is included below because the Q_OBJECT class
// is defined in a source file, not a header.
QTEST_MAIN(FrameNavigationTest)
#include "frame_navigation_test.moc"
