#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace yvn {

// The chat's own bookkeeping, one per session (HomePageState::_session).
struct ChatSession {
    // The catch-up cursor of the open conversation: the highest id among the answers that
    // hand over every message after a given id (the first load, the poll, "sync"). The user's
    // own send answer and single pushed messages never move it, so a peer's message with a
    // lower id that has not arrived yet is still fetched.
    qint64 messagesCursor = 0;
    // Overlapping conversation list loads: only the newest one applies its answer.
    int conversationsRequestSeq = 0;
    // The ids of `_messages`, so that appending one message does not scan the whole list.
    // Rebuilt whenever its size no longer matches the list (another writer replaced it).
    QSet<qint64> messageIds;
    // Texts the server refused while their conversation was not open, by conversation: they
    // go back into the composer when the user opens it again.
    QHash<qint64, QString> returnedTexts;
};

} // namespace yvn
