// The small rules of the account dialogs.
#include "profile/account_rules.h"

#include <QTest>

using namespace yvn;

class AccountRulesTest : public QObject {
    Q_OBJECT
private slots:
    void operatorNoticeShowsOnlyTheContactsSet_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("lines");
        // Head and tail enclose the contact lines in every row, so even with no contact set the
        // notice has these two lines.
        const QString head = QStringLiteral("运营主体：Pellarin");
        const QString tail = QStringLiteral("申请由人工受理，不代表已完成删除或注销。");
        QTest::newRow("both") << "dpo@example.cn"
                              << "010-1234"
                              << QStringList{head, QStringLiteral("联系邮箱：dpo@example.cn"),
                                             QStringLiteral("电话：010-1234"), tail};
        QTest::newRow("e-mail only")
            << "dpo@example.cn"
            << "" << QStringList{head, QStringLiteral("联系邮箱：dpo@example.cn"), tail};
        // An e-mail of blanks counts as unset and yields no line, while the phone loses its outer
        // spaces: " 010-1234 " becomes "电话：010-1234".
        QTest::newRow("phone only, e-mail blank")
            << "  "
            << " 010-1234 " << QStringList{head, QStringLiteral("电话：010-1234"), tail};
        QTest::newRow("neither") << ""
                                 << "" << QStringList{head, tail};
    }
    void operatorNoticeShowsOnlyTheContactsSet() {
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QStringList, lines);
        // Comparing whole lists also catches a wrong order or an empty line left behind for an
        // unset contact.
        QCOMPARE(operatorNoticeLines(email, phone), lines);
    }
};

QTEST_MAIN(AccountRulesTest)
#include "account_rules_test.moc"
