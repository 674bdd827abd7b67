// Beyond the buttons: a picture pasted into the composer and files dropped onto the chat page
// take the same upload path, with the same limits and texts.
#include "attachment_test_support.h"
#include "chat/chat_view.h"
#include "chat/composer_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

using namespace yvn;
using namespace yvn::test;

namespace {

// Shows the real chat page with conversation 7 open and a backend that accepts uploads. The holder
// owns the page and the plain pointer is there for easy access. As a member of the derived struct,
// the holder is destroyed before the base and its state, so the page never outlives the state it
// shows.
struct PageFixture : StateFixture {
    QWidget* page = nullptr;
    std::unique_ptr<QWidget> holder;
    // Each upload is answered with a new id, starting at 100. A repeated id would be taken for a
    // message already in the list.
    int nextId = 100;

    bool open() {
        backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        // The handler holds a pointer to this fixture, so the object must stay where it was
        // created.
        backend.on("POST", "/api/conversations/7/attachments", [this](const RecordedRequest&) {
            return Reply::json(chatMessage(nextId++, 7, 1, "[文件]"), 201);
        });
        if (!openConversation7(*this, chatMessages({1})))
            return false;
        holder.reset(page = state->_chatPage());
        page->resize(700, 700);
        page->show();
        // The page has to be on screen before the tests send it focus, keys and drops.
        return QTest::qWaitForWindowExposed(page);
    }
    ComposerEdit* composer() const { return page->findChild<ComposerEdit*>("composerEdit"); }
    // The bodies come in the order the backend recorded them, which the drop test relies on.
    QList<QJsonObject> uploads() const {
        QList<QJsonObject> bodies;
        for (const RecordedRequest& r : backend.requestsTo("/api/conversations/7/attachments"))
            bodies << r.json();
        return bodies;
    }
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = platform.dir.filePath(name);
        QFile file(path);
        // A short write counts as a failure as well, and qFatal ends the program, so no test goes
        // on with a damaged file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

// Drops the files where a user would let go of them.
void dropFiles(QWidget* target, const QStringList& files) {
    // The events merely point to this object; it may live on the stack because sendEvent returns
    // after the event has been handled.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    // Qt passes a drop on to the widget that accepted the drag before it, so a drop without this
    // event would reach nobody.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

class ChatPasteDropTest : public QObject {
    Q_OBJECT
private slots:
    void aPastedPictureIsSentAsAPicture() {
        PageFixture f;
        QVERIFY(f.open());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QApplication::clipboard()->setImage(picture);
        f.composer()->setFocus();
        QTest::keySequence(f.composer(), QKeySequence::Paste);
        QTRY_COMPARE(f.uploads().size(), 1);
        const QJsonObject body = f.uploads().first();
        QCOMPARE(body.value("kind").toString(), QStringLiteral("image"));
        QVERIFY(body.value("filename").toString().endsWith(".png"));
        QImage sent;
        // The upload is decoded again, which proves that the clipboard's raw picture was turned
        // into a PNG of the same size.
        QVERIFY(sent.loadFromData(
            QByteArray::fromBase64(body.value("content_base64").toString().toLatin1()), "PNG"));
        QCOMPARE(sent.size(), QSize(64, 48));
        // The paste must be consumed by the upload and leave nothing behind in the text being
        // written.
        QVERIFY(f.composer()->toPlainText().isEmpty());
        QTRY_COMPARE(messageIds(*f.state), (QList<qint64>{1, 100}));

        // Text still pastes as text, and sends nothing.
        QApplication::clipboard()->setText(QStringLiteral("请问费用"));
        QTest::keySequence(f.composer(), QKeySequence::Paste);
        QCOMPARE(f.composer()->toPlainText(), QStringLiteral("请问费用"));
        // A wrongly started upload would need the event loop to show up, so it gets 100 ms before
        // the count is checked.
        QTest::qWait(100);
        QCOMPARE(f.uploads().size(), 1);
    }

    void droppedFilesAreSentOneAfterTheOther_data() {
        QTest::addColumn<bool>("ontoComposer");
        QTest::newRow("onto the page") << false;
        QTest::newRow("onto the composer") << true;
    }

    void droppedFilesAreSentOneAfterTheOther() {
        QFETCH(bool, ontoComposer);
        PageFixture f;
        QVERIFY(f.open());
        const QString png = f.write("图.png", pngBytes());
        // One byte over the limit, and placed between two good files, to show that a refusal does
        // not stop the ones after it.
        const QString big = f.write("big.pdf", QByteArray(8388609, 'b'));
        const QString text = f.write("说明.txt", "hello");
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        // The composer's text area receives its drag events on the viewport, not on the outer
        // widget.
        QWidget* target = ontoComposer ? f.composer()->viewport() : f.page;
        // Four paths are dropped and two are sent: the big file brings the one notice, while the
        // folder is passed over without any.
        dropFiles(target, {png, big, text, f.platform.dir.path()});
        QTRY_COMPARE(f.uploads().size(), 2);
        // The backend counts a request before its answer is back, so the end of sending is awaited
        // before the messages are compared.
        QTRY_VERIFY(!f.state->_sendingAttachment);
        const QList<QJsonObject> uploads = f.uploads();
        QCOMPARE(uploads[0].value("filename").toString(), QStringLiteral("图.png"));
        QCOMPARE(uploads[0].value("kind").toString(), QStringLiteral("image"));
        QCOMPARE(uploads[1].value("filename").toString(), QStringLiteral("说明.txt"));
        QCOMPARE(uploads[1].value("kind").toString(), QStringLiteral("file"));
        QCOMPARE(noticeTexts(notices), QStringList{"单个文件不能超过8MB"});
        // The ids 100 and 101 in this order show that the files went out in the order they were
        // dropped.
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 100, 101}));
        QVERIFY(f.composer()->toPlainText().isEmpty()); // no file address typed into it
    }
};

QTEST_MAIN(ChatPasteDropTest)
#include "chat_paste_drop_test.moc"
