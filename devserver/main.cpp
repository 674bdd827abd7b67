// yorvane_devserver: the local development backend. Options only; all logic lives in
// yvn_devserver_lib.

#include "account_rules.h"
#include "dev_server.h"
#include "server_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>

#ifndef YVN_DEVSERVER_VERSION
// Used when the build does not define a version; `--version` prints it.
#define YVN_DEVSERVER_VERSION "0"
#endif

namespace {

// The filter that was active before ours. It is null until `installFilter` has returned, and Qt
// already runs the new filter over the registered categories during that call.
QLoggingCategory::CategoryFilter defaultLogFilter = nullptr;

// Qt's HTTP server prints each request with its headers and query at debug level: every bearer
// token and search term would reach the log as soon as someone turns debug output on
// (QT_LOGGING_RULES overrides this program's own rules). Its warnings still come through.
void keepRequestDetailsOutOfTheLog(QLoggingCategory* category) {
    // Installing a filter replaces the previous one, so that one must be called here or the
    // logging rules would have no effect on categories registered later. It runs first, so that
    // the switches below have the last word.
    if (defaultLogFilter)
        defaultLogFilter(category);
    // Compares the 13 characters of "qt.httpserver" as a prefix, so its subcategories are covered
    // too.
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

// Returns the exit code for `main` to pass on: 2 for a bad command line, as opposed to 1 when the
// server fails to start.
int usageError(const QString& message) {
    std::fprintf(stderr, "yorvane_devserver: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Yorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("yorvane_devserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(YVN_DEVSERVER_VERSION));
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss} %{if-warning}WARNING %{endif}"
                                      "%{if-critical}ERROR %{endif}[%{category}] %{message}"));
    // Must come before the filter is installed: categories registered by now get these rules from
    // Qt's own filter, which ours cannot call during installation. The wildcard also covers names
    // such as "yvn.devserver.load".
    QLoggingCategory::setFilterRules(QStringLiteral("yvn.devserver*.info=true"));
    defaultLogFilter = QLoggingCategory::installFilter(keepRequestDetailsOutOfTheLog);

    // Declared before the options because the help text quotes its default round count. The
    // database path and round count keep their defaults unless the option is given.
    yvn::dev::DevServerConfig config;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Yorvane local development backend: the HTTP API under /api and the realtime channel at "
        "/ws, with SQLite persistence and demo data. For local development only."));
    parser.addHelpOption();
    parser.addVersionOption();
    // scripts/run passes --listen; --host is kept as a synonym.
    const QCommandLineOption hostOption(
        QStringList{QStringLiteral("listen"), QStringLiteral("host")},
        QStringLiteral("Listening address (default 127.0.0.1)."), QStringLiteral("address"),
        QStringLiteral("127.0.0.1"));
    // The default is text and goes through the same parsing as a port typed by the user.
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Listening port (default 8000)."),
                                        QStringLiteral("port"), QStringLiteral("8000"));
    const QCommandLineOption databaseOption(
        QStringLiteral("database"),
        QStringLiteral("SQLite database file (default %1).").arg(yvn::dev::defaultDatabasePath()),
        QStringLiteral("file"));
    const QCommandLineOption freshOption(
        QStringLiteral("fresh"),
        QStringLiteral("Delete the database first and start from an empty one (the demo data is "
                       "created again unless --no-demo-data)."));
    const QCommandLineOption noDemoOption(
        QStringLiteral("no-demo-data"),
        QStringLiteral("Do not create demo data in a new database."));
    const QCommandLineOption appVersionOption(
        QStringLiteral("app-version"),
        QStringLiteral("Published desktop build for the update check, as version+build "
                       "(e.g. 0.1.17+19). Without it no update is offered."),
        QStringLiteral("version+build"));
    const QCommandLineOption appNotesOption(QStringLiteral("app-notes"),
                                            QStringLiteral("Release notes of the published build."),
                                            QStringLiteral("text"));
    const QCommandLineOption appShaOption(QStringLiteral("app-sha256"),
                                          QStringLiteral("SHA-256 of the published installer."),
                                          QStringLiteral("hex"));
    const QCommandLineOption appUrlOption(
        QStringLiteral("app-download-url"),
        QStringLiteral("Download address of the published installer (absolute, or a path on this "
                       "server)."),
        QStringLiteral("url"));
    const QCommandLineOption appFileOption(
        QStringLiteral("app-download-file"),
        QStringLiteral("Installer file this server hands out at /api/app/download; it becomes the "
                       "download address and gives the SHA-256 unless those are set."),
        QStringLiteral("path"));
    const QCommandLineOption govSuffixOption(
        QStringLiteral("gov-domain-suffix"),
        QStringLiteral("Domain suffix of official policy sources in new demo data (default %1).")
            .arg(yvn::dev::defaultGovDomainSuffix()),
        QStringLiteral("suffix"), yvn::dev::defaultGovDomainSuffix());
    // Has no default value of its own; the code below asks `isSet` and otherwise leaves the number
    // in `config` alone.
    const QCommandLineOption iterationsOption(
        QStringLiteral("password-iterations"),
        QStringLiteral("PBKDF2 rounds for new password hashes (default %1).")
            .arg(config.passwordIterations),
        QStringLiteral("count"));
    const QCommandLineOption approveAllOption(
        QStringLiteral("approve-all"),
        QStringLiteral("Stand in for the operator's review: approve pending institution services "
                       "and qualification submissions at once."));
    const QCommandLineOption loadCustomersOption(
        QStringLiteral("load-customers"),
        QStringLiteral("Development only, for the load tool: create customer accounts "
                       "load_customer_0001 up to this count at start, with the password in the "
                       "environment variable YVN_LOAD_CUSTOMER_PASSWORD."),
        QStringLiteral("count"));
    // An option must be listed here to be recognised; one that is merely declared would be
    // rejected as unknown.
    parser.addOptions({hostOption, portOption, databaseOption, freshOption, noDemoOption,
                       appVersionOption, appNotesOption, appShaOption, appUrlOption, appFileOption,
                       govSuffixOption, iterationsOption, approveAllOption, loadCustomersOption});
    // Ends the process itself for `--help`, `--version`, an unknown option or a missing value, so
    // the code below does not handle these.
    parser.process(app);

    if (!config.address.setAddress(parser.value(hostOption)))
        return usageError(
            QStringLiteral("--listen needs an IP address, got %1").arg(parser.value(hostOption)));
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // "-1" and "80x" already fail in `toUInt`. The upper bound keeps the cast below from wrapping,
    // as 65536 would turn into 0; port 0 itself is accepted.
    if (!ok || port > 65535)
        return usageError(QStringLiteral("--port needs a number from 0 to 65535"));
    config.port = quint16(port);
    if (parser.isSet(databaseOption))
        config.databasePath = parser.value(databaseOption);
    config.freshDatabase = parser.isSet(freshOption);
    config.seedDemoData = !parser.isSet(noDemoOption);
    config.approveAll = parser.isSet(approveAllOption);
    // The parser is called just when the option is present, and it writes into
    // `config.appRelease`. The notes, digest and address are filled in afterwards.
    if (parser.isSet(appVersionOption) &&
        !yvn::dev::parseReleaseText(parser.value(appVersionOption), &config.appRelease))
        return usageError(QStringLiteral("--app-version must look like 0.1.17+19"));
    config.appRelease.notes = parser.value(appNotesOption);
    // Lower case matches what `toHex` produces, so a typed digest and a computed one have the same
    // form.
    config.appRelease.sha256 = parser.value(appShaOption).trimmed().toLower();
    config.appRelease.downloadUrl = parser.value(appUrlOption).trimmed();
    // Comes after the explicit digest and address have been stored, because the file supplies just
    // what is still empty. A file that cannot be opened stops the start here instead of failing at
    // the first download.
    if (parser.isSet(appFileOption)) {
        QFile installer(parser.value(appFileOption));
        if (!installer.open(QIODevice::ReadOnly))
            return usageError(QStringLiteral("--app-download-file cannot be read: %1")
                                  .arg(installer.errorString()));
        config.appRelease.downloadFile = installer.fileName();
        if (config.appRelease.downloadUrl.isEmpty())
            config.appRelease.downloadUrl = QStringLiteral("/api/app/download");
        if (config.appRelease.sha256.isEmpty()) {
            QCryptographicHash digest(QCryptographicHash::Sha256);
            // Reads from the current position to the end, so the file must be open and still
            // unread at this point.
            digest.addData(&installer);
            config.appRelease.sha256 = QString::fromLatin1(digest.result().toHex());
        }
    }
    config.govDomainSuffix = parser.value(govSuffixOption).trimmed();
    // Tested after trimming, so surrounding spaces do no harm; an empty suffix is refused as well.
    if (!config.govDomainSuffix.startsWith(QLatin1Char('.')))
        return usageError(QStringLiteral("--gov-domain-suffix must begin with a dot"));
    if (parser.isSet(iterationsOption)) {
        // `toInt` sets `ok` afresh, so the result of the port check does not leak in. Both "abc"
        // and "0" are refused.
        const int iterations = parser.value(iterationsOption).toInt(&ok);
        if (!ok || iterations < 1)
            return usageError(QStringLiteral("--password-iterations needs a positive number"));
        config.passwordIterations = iterations;
    }
    if (parser.isSet(loadCustomersOption)) {
        config.loadCustomers = parser.value(loadCustomersOption).toInt(&ok);
        // Four digits are the most that the names are padded to, and the display name takes the
        // last four characters: customer 10000 would be shown as 0000.
        if (!ok || config.loadCustomers < 1 || config.loadCustomers > 9999)
            return usageError(QStringLiteral("--load-customers needs a number from 1 to 9999"));
        // Taken from the environment rather than the command line, which every local user
        // can read; and never a password built into the server.
        config.loadCustomerPassword = qEnvironmentVariable("YVN_LOAD_CUSTOMER_PASSWORD");
        // An unset variable reads as an empty string and is refused here. `seedLoadCustomers`
        // makes the same check but throws; this one gives a usage message before the server is
        // built.
        if (!yvn::dev::isValidPasswordLength(config.loadCustomerPassword))
            return usageError(QStringLiteral("--load-customers needs YVN_LOAD_CUSTOMER_PASSWORD "
                                             "set to a password of 12 to 256 characters"));
    }
    if (!config.address.isLoopback())
        qWarning("Listening on %s: this server is meant for local development only.",
                 qPrintable(config.address.toString()));

    // Built once `config` is complete. It is a local of `main`, so it lives until the event loop
    // has returned.
    yvn::dev::DevServer server(config);
    QString error;
    // On failure the reason comes back through `error`, and the process ends without entering the
    // event loop.
    if (!server.start(&error)) {
        std::fprintf(stderr, "yorvane_devserver: %s\n", qPrintable(error));
        return 1;
    }
    // Ctrl+C simply ends the process: every change is committed as it happens.
    return app.exec();
}
