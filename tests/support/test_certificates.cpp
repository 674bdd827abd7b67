/*
 * Has the openssl tool create a throwaway authority, one server key and four server certificates,
 * then loads them as Qt objects. generate() does all of this and has to succeed before the other
 * public methods have anything useful to give; its later steps read files that earlier ones left
 * in the temporary folder. The helpers report failure through their result and leave the reason in
 * m_error, which also decides what generate() returns at its end.
 */
#include "test_certificates.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>

namespace yvn::test {

namespace {

// -nodes leaves the key file unencrypted, so openssl asks for no passphrase and the key loads
// without one.
const QStringList kNewKey{QStringLiteral("-newkey"), QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// Written to a file for -extfile, because the certificate's extensions come from the signing step
// here, not from the request.
QByteArray serverExtensions(const QByteArray& subjectAltName) {
    return "subjectAltName=" + subjectAltName +
           "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
           "extendedKeyUsage=serverAuth\n";
}

} // namespace

// Relative file names resolve in the temporary folder. Both output channels are merged so that
// what openssl prints on failure ends up in m_error; if it could not be started at all,
// errorString() carries the reason.
bool TestCertificates::run(const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    const bool finished = openssl.waitForFinished(30000);
    if (finished && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
        return true;
    m_error = QStringLiteral("openssl %1: %2 %3")
                  .arg(arguments.join(QLatin1Char(' ')), openssl.errorString(),
                       QString::fromLocal8Bit(openssl.readAll()));
    return false;
}

bool TestCertificates::writeFile(const QString& name, const QByteArray& content) {
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
        return true;
    m_error = QStringLiteral("cannot write %1").arg(file.fileName());
    return false;
}

// Call it once per object: m_servers is appended to and m_error is not cleared.
bool TestCertificates::generate() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString days = QStringLiteral("7");
    // The authority, then one key that every server certificate shares and a request for
    // each name. The other host's name is in its common name as well: a client that still
    // reads that field must not find 127.0.0.1 there.
    if (!run(QStringList{"req", "-x509"} + kNewKey +
             QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-subj", "/CN=Yorvane Test CA",
                         "-days", days, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"}) ||
        !run(
            QStringList{"req", "-new"} + kNewKey +
            QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) ||
        !run(QStringList{"req", "-new", "-key", "server.key", "-out", "other.csr", "-subj",
                         "/CN=api.example.cn"}) ||
        !writeFile("local.ext", serverExtensions("IP:127.0.0.1")) ||
        !writeFile("other.ext", serverExtensions("DNS:api.example.cn")))
        return false;

    // The two signing runs below share this beginning. Certificates of one authority need distinct
    // serials, so these take 2 and 3 and the expired one gets the 04 from the serial file.
    const QStringList signByAuthority{"x509",   "-req",   "-CA",   "ca.crt",
                                      "-CAkey", "ca.key", "-days", days};
    if (!run(signByAuthority + QStringList{"-in", "server.csr", "-set_serial", "2", "-extfile",
                                           "local.ext", "-out", "valid.crt"}) ||
        !run(signByAuthority + QStringList{"-in", "other.csr", "-set_serial", "3", "-extfile",
                                           "other.ext", "-out", "other.crt"}))
        return false;

    // "x509 -days" cannot reach into the past; the authority's own tool takes explicit dates.
    if (!writeFile("ca.cnf", "[ca]\ndefault_ca=test\n[test]\ndatabase=index.txt\n"
                             "new_certs_dir=.\nserial=serial\ndefault_md=sha256\npolicy=any\n"
                             "unique_subject=no\n[any]\ncommonName=supplied\n") ||
        !writeFile("index.txt", QByteArray()) || !writeFile("serial", "04\n") ||
        !run(QStringList{"ca", "-batch", "-notext", "-config", "ca.cnf", "-cert", "ca.crt",
                         "-keyfile", "ca.key", "-in", "server.csr", "-startdate", "200101000000Z",
                         "-enddate", "200201000000Z", "-extfile", "local.ext", "-out",
                         "expired.crt"}))
        return false;

    // Right host, right dates, but signed by nobody the program trusts.
    if (!run(QStringList{"req", "-x509", "-key", "server.key", "-out", "self.crt", "-subj",
                         "/CN=127.0.0.1", "-days", days, "-addext", "subjectAltName=IP:127.0.0.1"}))
        return false;

    // fromPath() yields an empty list when nothing loads; value(0) then gives a null certificate,
    // which the checks below turn into an error.
    m_authority = QSslCertificate::fromPath(path("ca.crt")).value(0);
    // The order has to follow the enum Server, since certificate() uses its value as the index:
    // OtherHost is 2, hence other.crt third.
    for (const char* name : {"valid.crt", "expired.crt", "other.crt", "self.crt"})
        m_servers << QSslCertificate::fromPath(path(QString::fromLatin1(name))).value(0);
    QFile key(path("server.key"));
    if (key.open(QIODevice::ReadOnly))
        m_key = QSslKey(&key, QSsl::Ec);
    for (const QSslCertificate& certificate : std::as_const(m_servers))
        if (certificate.isNull())
            m_error = QStringLiteral("a certificate did not load");
    if (m_authority.isNull() || m_key.isNull())
        m_error = QStringLiteral("the authority or the key did not load");
    return m_error.isEmpty();
}

// Gives a null certificate while the list is still empty.
QSslCertificate TestCertificates::certificate(Server server) const {
    return m_servers.value(static_cast<qsizetype>(server));
}

QSslConfiguration TestCertificates::serverConfiguration(Server server) const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate(server));
    // One key fits whichever certificate was chosen, as all four were made from server.key.
    configuration.setPrivateKey(m_key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Adds to a copy of the default and sets it back, so authorities already in it stay. Connections
// made earlier keep the configuration they have.
void TestCertificates::trustAuthority() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(m_authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace yvn::test
