// Every status a page shows is a Chinese word, chosen by the set it belongs to.
#include "ui/status_words.h"

#include <QTest>

using namespace yvn;

// Lets the "set" column hold a StatusSet in a QVariant, from which QFETCH takes it back. The macro
// specialises a template in the global namespace, so it stands outside any namespace and names the
// type in full.
Q_DECLARE_METATYPE(yvn::StatusSet)

class StatusWordsTest : public QObject {
    Q_OBJECT
private slots:
    void valuesReadAsWords_data() {
        QTest::addColumn<StatusSet>("set");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("word");
        // Streams the cells in the order the columns were added; set, value and word must stay in
        // that order.
        const auto row = [](const char* name, StatusSet set, const char* value,
                            const QString& word) {
            QTest::newRow(name) << set << QString::fromUtf8(value) << word;
        };
        row("review unsubmitted", StatusSet::Review, "unsubmitted", QStringLiteral("未提交"));
        row("review pending", StatusSet::Review, "pending", QStringLiteral("审核中"));
        row("review approved", StatusSet::Review, "approved", QStringLiteral("已通过"));
        row("review rejected", StatusSet::Review, "rejected", QStringLiteral("未通过"));
        // The same "pending" reads 审核中 for a review, 待接单 for an order and 待确认 for an order
        // request, so the value alone cannot pick the word.
        row("order pending", StatusSet::Order, "pending", QStringLiteral("待接单"));
        row("order accepted", StatusSet::Order, "accepted", QStringLiteral("已接单"));
        row("order processing", StatusSet::Order, "processing", QStringLiteral("服务中"));
        row("order completed", StatusSet::Order, "completed", QStringLiteral("已完成"));
        row("order cancelled", StatusSet::Order, "cancelled", QStringLiteral("已取消"));
        row("request pending", StatusSet::OrderRequest, "pending", QStringLiteral("待确认"));
        row("request accepted", StatusSet::OrderRequest, "accepted", QStringLiteral("已确认"));
        // "rejected" also depends on its set: 不接受 here, 未通过 for a review.
        row("request rejected", StatusSet::OrderRequest, "rejected", QStringLiteral("不接受"));
        row("privacy requested", StatusSet::PrivacyRequest, "requested", QStringLiteral("待受理"));
        row("privacy in review", StatusSet::PrivacyRequest, "in_review", QStringLiteral("处理中"));
        row("privacy awaiting", StatusSet::PrivacyRequest, "awaiting_user",
            QStringLiteral("待补充"));
        row("privacy answered", StatusSet::PrivacyRequest, "answered", QStringLiteral("已答复"));
        row("privacy declined", StatusSet::PrivacyRequest, "declined", QStringLiteral("不予处理"));
        // Different values may share a word: "open" here and "requested" in a privacy request both
        // read 待受理. A word therefore cannot be turned back into its value.
        row("report open", StatusSet::Report, "open", QStringLiteral("待受理"));
        row("report reviewing", StatusSet::Report, "reviewing", QStringLiteral("处理中"));
        row("report closed", StatusSet::Report, "closed", QStringLiteral("已答复"));
        row("report appealed", StatusSet::Report, "appealed", QStringLiteral("申诉中"));
        // A value of one set means nothing in another.
        row("order word as review", StatusSet::Review, "completed", QStringLiteral("未知状态"));
        // "approved" is known to reviews, but the lookup does not fall back to another set.
        row("review word as order", StatusSet::Order, "approved", QStringLiteral("未知状态"));
        row("report word as privacy", StatusSet::PrivacyRequest, "open",
            QStringLiteral("未知状态"));
        // Unknown, empty and differently written values never show as sent.
        row("unknown", StatusSet::Order, "disputed", QStringLiteral("未知状态"));
        row("empty", StatusSet::Report, "", QStringLiteral("未知状态"));
        // Matching is exact: neither letter case nor the leading space in the next row is
        // forgiven.
        row("capitalised", StatusSet::Review, "Approved", QStringLiteral("未知状态"));
        row("padded", StatusSet::OrderRequest, " pending", QStringLiteral("未知状态"));
    }
    void valuesReadAsWords() {
        QFETCH(StatusSet, set);
        QFETCH(QString, value);
        QFETCH(QString, word);
        // Runs once per row above; the row's name appears in a failure, which tells apart the many
        // rows expecting 未知状态.
        QCOMPARE(statusWord(set, value), word);
    }
};

// Supplies main(), which runs the private slots. The moc output is included after it because a
// class with Q_OBJECT declared in a .cpp file needs its generated code in the same translation
// unit.
QTEST_MAIN(StatusWordsTest)
#include "status_words_test.moc"
