#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

namespace yvn::test {

// Certificates made for one test run by the openssl tool, in a temporary folder that goes
// with the object: a test certificate authority, and server certificates for 127.0.0.1 that
// it signed, that it signed but have expired, that it signed for another host name, and one
// that signed itself. No key of them outlives the run or lies in the source tree.
class TestCertificates {
public:
    enum class Server { Valid, Expired, OtherHost, SelfSigned };

    // Runs openssl; false, with the reason in error(), when a step failed.
    bool generate();
    QString error() const { return m_error; }

    QSslCertificate authority() const { return m_authority; }
    QSslCertificate certificate(Server server) const;
    // What a server needs to present `server`: the certificate, its key, no client check.
    QSslConfiguration serverConfiguration(Server server) const;
    // Trusts the authority in this process only, through the default configuration every
    // connection starts from, as the program trusts an authority installed on the machine.
    void trustAuthority() const;

private:
    bool run(const QStringList& arguments);
    bool writeFile(const QString& name, const QByteArray& content);
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_error;
    QSslCertificate m_authority;
    QSslKey m_key;
    QList<QSslCertificate> m_servers; // indexed by Server
};

} // namespace yvn::test
