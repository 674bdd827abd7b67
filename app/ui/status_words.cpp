/*
 * Turns a status value from the server into the Chinese word for it. The caller names the set the
 * value belongs to, wordsOf picks that set's table, and statusWord looks the value up. The set
 * matters because tables share keys: "rejected" reads 未通过 for a review and 不接受 for an order
 * request, and an order has no such value.
 */
#include "ui/status_words.h"

#include <QHash>

namespace yvn {

namespace {

using Words = QHash<QString, QString>;

const Words& wordsOf(StatusSet set) {
    // The tables are built on the first call and live until the program ends, so the returned
    // reference stays valid.
    static const Words review{
        {QStringLiteral("unsubmitted"), QStringLiteral("未提交")},
        {QStringLiteral("pending"), QStringLiteral("审核中")},
        {QStringLiteral("approved"), QStringLiteral("已通过")},
        {QStringLiteral("rejected"), QStringLiteral("未通过")},
    };
    static const Words order{
        {QStringLiteral("pending"), QStringLiteral("待接单")},
        {QStringLiteral("accepted"), QStringLiteral("已接单")},
        {QStringLiteral("processing"), QStringLiteral("服务中")},
        {QStringLiteral("completed"), QStringLiteral("已完成")},
        {QStringLiteral("cancelled"), QStringLiteral("已取消")},
    };
    static const Words orderRequest{
        {QStringLiteral("pending"), QStringLiteral("待确认")},
        {QStringLiteral("accepted"), QStringLiteral("已确认")},
        {QStringLiteral("rejected"), QStringLiteral("不接受")},
    };
    static const Words privacyRequest{
        {QStringLiteral("requested"), QStringLiteral("待受理")},
        {QStringLiteral("in_review"), QStringLiteral("处理中")},
        {QStringLiteral("awaiting_user"), QStringLiteral("待补充")},
        {QStringLiteral("answered"), QStringLiteral("已答复")},
        {QStringLiteral("declined"), QStringLiteral("不予处理")},
    };
    static const Words report{
        {QStringLiteral("open"), QStringLiteral("待受理")},
        {QStringLiteral("reviewing"), QStringLiteral("处理中")},
        {QStringLiteral("closed"), QStringLiteral("已答复")},
        {QStringLiteral("appealed"), QStringLiteral("申诉中")},
    };
    switch (set) {
    case StatusSet::Review:
        return review;
    case StatusSet::Order:
        return order;
    case StatusSet::OrderRequest:
        return orderRequest;
    case StatusSet::PrivacyRequest:
        return privacyRequest;
    case StatusSet::Report:
        return report;
    }
    // The switch returns for every named set; this covers a StatusSet cast from some other number.
    return review;
}

} // namespace

QString statusWord(StatusSet set, const QString& value) {
    // The match is exact, including case: "Pending" gives the fallback word.
    return wordsOf(set).value(value, QStringLiteral("未知状态"));
}

} // namespace yvn
