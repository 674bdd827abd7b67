#pragma once

#include "app_export.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

class QTemporaryDir;

namespace yvn {

// Downloads a published installer inside the program and checks it against the SHA-256 the
// backend published, hashing while the bytes arrive. Only a file whose digest matches is
// kept; a mismatch, a failure or a cancel deletes what was written.
class YVN_APP_EXPORT InstallerDownload : public QObject {
    Q_OBJECT
public:
    // Larger answers are refused: no installer of this program comes near it.
    static constexpr qint64 kMaxBytes = 1024LL * 1024 * 1024;

    InstallerDownload(QUrl url, QString expectedSha256, QObject* parent = nullptr);
    ~InstallerDownload() override;

    void start();
    void cancel();
    // The verified installer once `finished(true, …)` was emitted; empty otherwise.
    QString filePath() const { return m_verified ? m_file.fileName() : QString(); }
    bool running() const { return m_reply != nullptr; }

signals:
    void progress(qint64 received, qint64 total);
    // `message` is the Chinese text for the user.
    void finished(bool verified, const QString& message);

private:
    void readAvailable();
    void complete();
    void fail(const QString& message);
    void discard();

    QUrl m_url;
    QByteArray m_expected;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTemporaryDir> m_dir;
    QFile m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_received = 0;
    bool m_verified = false;
};

} // namespace yvn
