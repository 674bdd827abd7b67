#pragma once

#include "patient_waits.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "platform/url_launcher.h"

#include <QHash>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace yvn::test {

// Secrets kept in memory; each operation can be told to fail like a locked keyring.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> entries;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // How long a removal takes, as a real keyring answers on its own time.
    int removeDelayMs = 0;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    qint64 nowMicros() const override { return now; }
    void advanceSeconds(double seconds) { now += static_cast<qint64>(seconds * 1'000'000); }
    qint64 now = 1'800'000'000'000'000;
};

// Records the addresses it is asked to open.
class RecordingUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> open(QUrl url) override;
    QList<QUrl> opened;
    bool accept = true;
};

// Registers controllable platform services for one test and restores the defaults after:
// an in-memory credential store, preferences in a temporary INI file, a manual clock and a
// recording URL launcher.
class TestPlatform {
public:
    TestPlatform();
    ~TestPlatform();
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    QString settingsPath() const;
    // Writes a preference directly, as a previous run of the program would have.
    void presetPreference(const QString& key, const QString& value);

    QTemporaryDir dir;
    std::shared_ptr<MemoryCredentialStore> credentials;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<RecordingUrlLauncher> launcher;
};

// Sets YVN_LAUNCH_API_BASE_URL for the lifetime of the object.
class LaunchAddress {
public:
    explicit LaunchAddress(const QString& base);
    ~LaunchAddress();
};

} // namespace yvn::test
