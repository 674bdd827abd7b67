// The chat's pure rules: who may do what, the provider choices, labels and titles.
#include "chat/chat_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace yvn;

class ChatRulesTest : public QObject {
    Q_OBJECT
private slots:
    void providerChoicesKeepFirstPlaceAndLastLabel() {
        const JsonList services{
            {{"provider_username", "a"}, {"provider_name", "甲所"}},
            {{"provider_username", "b"}},
            {{"provider_name", "无账号"}},
            {{"provider_username", ""}, {"provider_name", "空账号"}},
            {{"provider_username", "a"}, {"provider_name", "甲所（新）"}},
        };
        QCOMPARE(providerChoices(services), (QList<ChoiceOption>{{"a", "甲所（新）"}, {"b", "b"}}));
        QVERIFY(providerChoices({}).isEmpty());
    }

    void staffFindTheCustomersConversation_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("expected"); // conversation id, 0 for none
        QTest::newRow("order and conversation") << "cust" << 31;
        QTest::newRow("order but no conversation") << "lonely" << 0;
        QTest::newRow("no order") << "stranger" << 0;
    }
    void staffFindTheCustomersConversation() {
        QFETCH(QString, username);
        QFETCH(int, expected);
        const JsonList orders{
            {{"customer", QJsonObject{{"username", "cust"}, {"id", 11}}}},
            {{"customer", QJsonObject{{"username", "lonely"}, {"id", 12}}}},
            {{"customer", QJsonObject{{"username", "cust"}, {"id", 99}}}},
        };
        const JsonList conversations{{{"id", 30}, {"peer_user_id", 99}},
                                     {{"id", 31}, {"peer_user_id", 11}}};
        const auto found = staffConversationFor(username, orders, conversations);
        QCOMPARE(found ? found->value("id").toInt() : 0, expected);
    }

    void userKinds_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("staff");
        QTest::newRow("customer") << QJsonObject{{"role", "customer"}} << true << false << false;
        QTest::newRow("owner") << QJsonObject{{"role", "provider"},
                                              {"institution_owner_id", QJsonValue()}}
                               << false << true << false;
        QTest::newRow("staff") << QJsonObject{{"role", "provider"}, {"institution_owner_id", 4}}
                               << false << false << true;
    }
    void userKinds() {
        QFETCH(QJsonObject, user);
        QFETCH(bool, customer);
        QFETCH(bool, owner);
        QFETCH(bool, staff);
        QCOMPARE(isCustomer(user), customer);
        QCOMPARE(isInstitutionOwner(user), owner);
        QCOMPARE(isStaffMember(user), staff);
    }

    void labelsAndTitles() {
        QCOMPARE(deliveryLabel("sent"), QStringLiteral("已发送"));
        QCOMPARE(deliveryLabel("delivered"), QStringLiteral("已送达"));
        QCOMPARE(deliveryLabel("read"), QStringLiteral("已读"));
        QCOMPARE(deliveryLabel("failed"), QString());
        QCOMPARE(deliveryLabel(QJsonValue()), QString());
        QCOMPARE(conversationTitle({{"peer_name", "甲"}, {"title", "乙"}}), QStringLiteral("甲"));
        QCOMPARE(conversationTitle({{"title", "乙"}}), QStringLiteral("乙"));
        QCOMPARE(conversationTitle({}, "会话"), QStringLiteral("会话"));
        QCOMPARE(conversationPreview({}), QStringLiteral("开始咨询"));
        QCOMPARE(conversationPreview({{"last_message", "在吗"}}), QStringLiteral("在吗"));
        QCOMPARE(quickReplies(QJsonObject{{"role", "provider"}}).first(),
                 QStringLiteral("您好，请问需要办理什么服务？"));
        QCOMPARE(quickReplies(std::nullopt).first(), QStringLiteral("您好，我想咨询这项服务。"));
        QCOMPARE(reportReasons(), (QStringList{"spam", "harassment", "fraud", "privacy", "other"}));
    }
};

QTEST_MAIN(ChatRulesTest)
#include "chat_rules_test.moc"
