#pragma once

#include <QHostAddress>
#include <QString>

namespace yvn::dev {

// The published desktop build that GET /app/version offers.
struct AppRelease {
    QString version;         // "0.1.17"
    qint64 buildNumber = -1; // -1: nothing published
    QString notes;
    QString sha256;
    QString downloadUrl;
    // A local installer file this server hands out at /api/app/download (development).
    QString downloadFile;

    bool isPublished() const { return buildNumber >= 0 && !version.isEmpty(); }
};

// Parses "0.1.17+19" into version and build number; false when the text has another form.
bool parseReleaseText(const QString& text, AppRelease* release);

struct DevServerConfig {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8000; // 0 picks a free port (tests)
    QString databasePath;
    bool freshDatabase = false; // delete the database file before opening it
    bool seedDemoData = true;   // fill a new database with the demo data
    // With the demo data: a conversation between demo_customer and vendor_demo with quotes and
    // an order. Tests that count the demo customer's conversations start without it.
    bool seedTradeDemo = true;
    // PBKDF2-HMAC-SHA256 rounds for new password hashes; stored hashes carry their own count,
    // so lowering this (tests) never locks out existing accounts.
    int passwordIterations = 150000;
    QString govDomainSuffix;
    // Socket-level ceiling on any request body; each route also has its own, smaller cap.
    qint64 maxRequestBytes = 12 * 1024 * 1024;
    QString privacyNoticeVersion = QStringLiteral("2025.1");
    int verificationCodeTtlSeconds = 600;
    AppRelease appRelease;
    // A stand-in for the operator's review on a development machine: pending services and
    // qualification submissions are approved as they arrive.
    bool approveAll = false;
    // Development only, for the load tool: customer accounts load_customer_0001 ... created at
    // start with this password (see load_accounts.h). 0: none.
    int loadCustomers = 0;
    QString loadCustomerPassword;
};

QString defaultDatabasePath();
QString defaultGovDomainSuffix();

} // namespace yvn::dev
