/*
 * Carries one download at a time from a fresh temporary folder to a finished signal. start() opens
 * the file and sends the request, readAvailable() counts, hashes and writes each chunk, and
 * complete() judges the reply and the digest. A non-null m_reply marks a running download;
 * cancel(), complete() and fail() clear it before they emit finished, so late calls return early
 * and a receiver finds running() false.
 */
#include "look/installer_download.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace yvn {

namespace {

// The file name from the address's last segment, cut to harmless characters.
QString installerName(const QUrl& url) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    // For example, "..setup 1.msi" loses its space, then its leading dots, and becomes
    // "setup1.msi"; a bare ".exe" shrinks to "exe", no longer has the extension and gets the usual
    // name.
    QString name = url.fileName().remove(unsafe);
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Windows runs an installer by its extension; any other name gets the usual one.
    const bool installer = name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ||
                           name.endsWith(QLatin1String(".msi"), Qt::CaseInsensitive);
    if (!installer || name.size() > 96)
        name = QStringLiteral("yorvane-setup.exe");
    return name;
}

} // namespace

InstallerDownload::InstallerDownload(QUrl url, QString expectedSha256, QObject* parent)
    : QObject(parent), m_url(std::move(url)),
      m_expected(expectedSha256.trimmed().toLower().toLatin1()),
      m_network(new QNetworkAccessManager(this)) {}

InstallerDownload::~InstallerDownload() {
    if (m_reply) {
        // abort() emits finished synchronously; still connected, it would run complete() on an
        // object already being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (!m_verified)
        discard();
}

void InstallerDownload::start() {
    if (m_reply)
        return;
    m_dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/yvn-update-XXXXXX"));
    // The verified installer must outlive this object: the user opens it afterwards.
    m_dir->setAutoRemove(false);
    m_file.setFileName(m_dir->filePath(installerName(m_url)));
    if (!m_dir->isValid() || !m_file.open(QIODevice::WriteOnly)) {
        // This emits finished before start() returns, so receivers have to be connected
        // beforehand.
        fail(QStringLiteral("无法保存安装包，请检查磁盘空间后重试。"));
        return;
    }
    m_hash.reset();
    m_received = 0;
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &InstallerDownload::readAvailable);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &InstallerDownload::progress);
    connect(m_reply, &QNetworkReply::finished, this, &InstallerDownload::complete);
}

void InstallerDownload::cancel() {
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    discard();
    emit finished(false, QStringLiteral("已取消下载。"));
}

void InstallerDownload::readAvailable() {
    if (!m_reply)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // Exactly kMaxBytes (1,073,741,824) still passes; one byte more stops the download before that
    // chunk is hashed or written.
    if (m_received > kMaxBytes) {
        fail(QStringLiteral("安装包大小异常，已停止下载。"));
        return;
    }
    m_hash.addData(chunk);
    if (m_file.write(chunk) != chunk.size())
        fail(QStringLiteral("无法保存安装包，请检查磁盘空间后重试。"));
}

void InstallerDownload::complete() {
    if (!m_reply)
        return;
    // Takes the bytes still buffered in the reply, without which the digest would cover only part
    // of the file. This may itself call fail(), which clears m_reply and reports the result, hence
    // the second check.
    readAvailable();
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status reads as 0 and counts as a failure. The body of an error page
    // has been written like any other, and fail() deletes it.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        fail(QStringLiteral("下载失败，请检查网络后重试。"));
        return;
    }
    m_file.close();
    // toHex() gives lower-case digits, which is why the constructor trims and lower-cases the
    // expected value.
    if (m_hash.result().toHex() != m_expected) {
        discard();
        emit finished(false, QStringLiteral("安装包校验失败，文件与发布的校验值不符，已删除。"));
        return;
    }
    m_verified = true;
    emit finished(true, QStringLiteral("安装包已下载并通过 SHA-256 校验。"));
}

void InstallerDownload::fail(const QString& message) {
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    discard();
    emit finished(false, message);
}

void InstallerDownload::discard() {
    if (m_file.isOpen())
        m_file.close();
    if (!m_file.fileName().isEmpty())
        m_file.remove();
    if (m_dir)
        m_dir->remove();
}

} // namespace yvn
