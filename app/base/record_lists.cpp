/*
 * Turns list answers into records, merges further pages into a list by id, and tells whether a
 * list merely grew at its end. Merging changes the caller's list in place and keeps the order of
 * both inputs.
 */
#include "base/record_lists.h"

#include "base/request_errors.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <optional>

namespace yvn {

namespace {

// The id as a comparable key; records without an id never count as duplicates.
std::optional<QString> idKey(const QJsonObject& record) {
    const QJsonValue id = record.value(QStringLiteral("id"));
    // Seventeen significant digits keep different doubles apart, and the "s:" below keeps the text
    // "5" from matching the number 5.
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 17);
    if (id.isString())
        return QStringLiteral("s:") + id.toString();
    return std::nullopt;
}

} // namespace

QList<QJsonObject> recordsOf(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError(QStringLiteral("服务端返回的数据格式不正确。"));
    QList<QJsonObject> records;
    const QJsonArray array = answer.toArray();
    records.reserve(array.size());
    // An entry that is not an object becomes an empty record, so the count and positions match the
    // answer.
    for (const QJsonValue& entry : array)
        records.append(entry.toObject());
    return records;
}

void appendNewById(QList<QJsonObject>& list, const QList<QJsonObject>& page) {
    QSet<QString> known;
    known.reserve(list.size() + page.size());
    for (const QJsonObject& record : list) {
        if (auto key = idKey(record))
            known.insert(*key);
    }
    for (const QJsonObject& record : page) {
        const auto key = idKey(record);
        if (key && known.contains(*key))
            continue;
        // Also drops repeats within the page itself.
        if (key)
            known.insert(*key);
        list.append(record);
    }
}

} // namespace yvn

namespace yvn {

bool startsWithSameRecords(const QList<QJsonObject>& list, const QList<QJsonObject>& prefix) {
    // The size test must come first, since std::equal reads as many entries from the list as the
    // prefix has.
    return prefix.size() <= list.size() &&
           std::equal(prefix.cbegin(), prefix.cend(), list.cbegin());
}

} // namespace yvn
