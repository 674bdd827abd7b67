#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <limits>

namespace yvn {

// A list of row widgets kept in step with a list of records by their "id": a row whose
// record stays is reused (so its scroll place, focus and typed text survive), a record new
// to the list gets a row from `make`, a row whose record left goes away. A repeated id
// keeps its first place and is otherwise skipped, so one record never owns two rows.
// `limit` builds only the first rows, for lists that grow as the user scrolls.
//
// The rows sit in `layout` from `first` on; the caller keeps whatever else is in it
// (headers, an empty line, a stretch) outside that range.
//
// A list whose records are not all known by "id" (texts the server has not stored yet) names
// its rows by a `Key` of its own, which `sync` reads with the `keyOf` it is given.
template <class Row, class Key = qint64> class KeyedRows {
public:
    KeyedRows() = default;
    explicit KeyedRows(QBoxLayout* layout, int first = 0) { place(layout, first); }
    KeyedRows(const KeyedRows&) = delete;
    KeyedRows& operator=(const KeyedRows&) = delete;

    // Where the rows go, for views that build their layout after their members.
    void place(QBoxLayout* layout, int first = 0) {
        m_layout = layout;
        m_first = first;
    }

    static qint64 idOf(const QJsonObject& record) {
        return record.value(QStringLiteral("id")).toInteger();
    }

    // `make(record)` returns a new row (parented by the caller); `update(row, record)` is
    // called on every shown row in list order, new or reused.
    template <class Records, class Make, class Update, class KeyOf = qint64 (*)(const QJsonObject&)>
    void sync(const Records& records, Make&& make, Update&& update,
              qsizetype limit = std::numeric_limits<qsizetype>::max(), KeyOf keyOf = &idOf) {
        QList<Row*> next;
        QHash<Key, Row*> byId;
        qsizetype read = 0;
        for (const QJsonObject& record : records) {
            if (next.size() >= limit)
                break;
            ++read;
            const Key id = keyOf(record);
            if (byId.contains(id))
                continue;
            Row* row = m_byId.take(id);
            if (!row)
                row = make(record);
            update(row, record);
            next.append(row);
            byId.insert(id, row);
        }
        // A refresh may come from a click inside a row that is going away: the row leaves
        // the layout and the screen now and is deleted once that click has returned.
        for (Row* gone : std::as_const(m_byId)) {
            m_layout->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
        // Only rows out of place (new ones, in practice) are moved, so a refresh that changes
        // nothing in the order does not lay the list out again.
        for (int i = 0; i < next.size(); ++i) {
            QLayoutItem* item = m_layout->itemAt(m_first + i);
            if (!item || item->widget() != next[i]) {
                m_layout->removeWidget(next[i]);
                m_layout->insertWidget(m_first + i, next[i]);
            }
            if (next[i]->isHidden())
                next[i]->show();
        }
        m_rows = next;
        m_byId = byId;
        m_read = read;
    }

    // Removes every row at once (another conversation, another account).
    void clear() {
        for (Row* row : std::as_const(m_rows)) {
            m_layout->removeWidget(row);
            delete row;
        }
        m_rows.clear();
        m_byId.clear();
        m_read = 0;
    }

    const QList<Row*>& rows() const { return m_rows; }
    Row* row(const Key& id) const { return m_byId.value(id); }
    qsizetype size() const { return m_rows.size(); }
    // How many records the last sync read, repeats included: all of them once it equals the
    // list's size.
    qsizetype read() const { return m_read; }

private:
    QBoxLayout* m_layout = nullptr;
    int m_first = 0;
    QList<Row*> m_rows;
    QHash<Key, Row*> m_byId;
    qsizetype m_read = 0;
};

} // namespace yvn
