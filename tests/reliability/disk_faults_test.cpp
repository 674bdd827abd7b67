// Saving a chat attachment and exporting an order's evidence PDF onto a disk that is full and
// into a folder that is read-only. Both are real file systems: small tmpfs mounts in a mount
// namespace of this test's own, so nothing outside the test sees them. The user must get a
// Chinese error, no partial file may be left behind, a file already there must keep its
// bytes, and the same save must work once there is room again.
#include "../attachments/attachment_test_support.h"
#include "trade/order_evidence.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace yvn;
using namespace yvn::test;

namespace {

// Why this process cannot mount its own file systems; empty when it can. Set once in main,
// before any thread exists (a new user namespace needs a single-threaded process).
QString g_noMounts;

bool writeProcFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// Gives the process mounts of its own: directly with the right to mount, otherwise inside a
// new user namespace where it has that right.
QString enterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map",
                           QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map",
                           QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
            return QStringLiteral("no identity in the new user namespace");
    }
    // Mounts made from here on stay inside this process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mount --make-rprivate /: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// A tmpfs of a few pages at a new folder, unmounted again at the end.
struct SmallDisk {
    QTemporaryDir parent;
    QString path;
    bool mounted = false;

    explicit SmallDisk(int kilobytes = 64) : path(parent.filePath("disk")) {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        mounted = QDir().mkpath(path) && ::mount("tmpfs", QFile::encodeName(path).constData(),
                                                 "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    QString filePath(const QString& name) const { return path + QLatin1Char('/') + name; }

    // Takes every free block; what is left cannot hold another byte.
    bool fill() {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        QFile probe(filePath(QStringLiteral(".probe")));
        const bool full =
            probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write("x", 1) != 1;
        probe.remove();
        return full;
    }
    bool makeRoom() { return QFile::remove(filePath(QStringLiteral(".filler"))); }
    bool setReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags, nullptr) == 0;
    }
    // The user's files here (the filler is the test's own).
    QStringList files() const {
        QStringList names =
            QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }
};

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Fault { Full, ReadOnly };
enum class Saving { Attachment, Evidence };

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Saving)

class DiskFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!g_noMounts.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine gives the test no mounts of its own (") +
                             g_noMounts + QStringLiteral(")")));
    }

    void aFailedSaveLeavesNothingAndTheNextOneWorks_data() {
        QTest::addColumn<Saving>("saving");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("attachment, disk full")
            << Saving::Attachment << Fault::Full
            << QStringLiteral("文件写入失败，请检查磁盘空间或文件夹的写入权限");
        QTest::newRow("attachment, read-only folder")
            << Saving::Attachment << Fault::ReadOnly
            << QStringLiteral("无法保存文件：该位置不可写入");
        QTest::newRow("evidence PDF, disk full")
            << Saving::Evidence << Fault::Full
            << QStringLiteral("凭证写入失败，请检查磁盘空间或所选文件夹的权限");
        QTest::newRow("evidence PDF, read-only folder")
            << Saving::Evidence << Fault::ReadOnly
            << QStringLiteral("无法保存凭证：所选位置不可写入");
    }
    void aFailedSaveLeavesNothingAndTheNextOneWorks() {
        QFETCH(Saving, saving);
        QFETCH(Fault, fault);
        QFETCH(QString, refusal);
        AttachmentFixture f;
        QVERIFY(f.open());
        SmallDisk disk;
        QVERIFY(disk.mounted);
        f.dialogs->saveFolder = disk.path;

        // 48 KiB of attachment: more than a full disk has, less than an empty one.
        QByteArray bytes(48 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 251);
        f.serve(5, bytes);
        const QJsonObject attachment{{"id", 5}, {"kind", "file"}, {"filename", "报告.pdf"}};
        const QJsonObject order{{"id", 7},
                                {"order_no", "YV000007"},
                                {"status", "accepted"},
                                {"price", "100.00"},
                                {"service", QJsonObject{{"title", QStringLiteral("代理记账")}}}};
        const QString name = saving == Saving::Attachment ? QStringLiteral("报告.pdf")
                                                          : orderEvidenceFileName(order);
        // A file of that name is already there, with bytes that must survive the failure.
        const QByteArray earlier("earlier copy");
        {
            QFile old(disk.filePath(name));
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        }
        QVERIFY(fault == Fault::Full ? disk.fill() : disk.setReadOnly(true));

        const auto save = [&] {
            return start(saving == Saving::Attachment ? f.state->_saveAttachment(attachment)
                                                      : f.state->_exportOrderEvidence(order));
        };
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto failed = save();
        QVERIFY(f.finish(failed));
        QVERIFY(!failed->error); // told to the user, not thrown
        QCOMPARE(notices.size(), 1);
        const QString told = notices.first().first().toString();
        QVERIFY2(told.startsWith(refusal), qPrintable(told));
        QCOMPARE(disk.files(), QStringList{name});
        QCOMPARE(contentOf(disk.filePath(name)), earlier);

        // Room again: the same save goes through and replaces the earlier copy whole.
        QVERIFY(fault == Fault::Full ? disk.makeRoom() : disk.setReadOnly(false));
        auto saved = save();
        QVERIFY(f.finish(saved));
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.last().first().toString(), saving == Saving::Attachment
                                                        ? QStringLiteral("文件已保存")
                                                        : QStringLiteral("凭证已导出"));
        QCOMPARE(disk.files(), QStringList{name});
        const QByteArray written = contentOf(disk.filePath(name));
        if (saving == Saving::Attachment)
            QCOMPARE(written, bytes);
        else
            QVERIFY(written.startsWith("%PDF-") && written.trimmed().endsWith("%%EOF"));
        // The attachment was downloaded once for both tries; the chat is as it was.
        if (saving == Saving::Attachment)
            QCOMPARE(f.downloads(5), 1);
        QCOMPARE(messageIds(*f.state), QList<qint64>{1});
        QVERIFY(f.state->_token);
    }
};

int main(int argc, char** argv) {
    g_noMounts = enterPrivateMounts();
    QApplication app(argc, argv);
    DiskFaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "disk_faults_test.moc"
