#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace yvn::dev {

// The backend contract level this server speaks (GET /health). It is not the
// database layout version below; the client refuses anything under 16.
constexpr int kContractSchemaVersion = 16;

struct Migration {
    int version;
    QStringList statements;
};

// Database layouts in order. A later issue appends steps (chat, quotes, orders, ...);
// steps already shipped are never edited, so old databases keep upgrading.
const QList<Migration>& schemaMigrations();

} // namespace yvn::dev
