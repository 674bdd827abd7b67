/*
 * Turns local files dropped on the chat page, and files or a picture pasted into the composer,
 * into calls of the two send actions. One event filter sits on the page, the composer and the
 * composer's viewport; it consumes an event once it has something to send and passes the rest on,
 * so text still reaches the editor. The composer is looked up once, so it must exist inside the
 * page before installation.
 */
#include "chat/chat_file_drops.h"

#include "chat/composer_edit.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace yvn {

namespace {

// Folders, remote links and paths that no longer exist are left out; null data gives an empty
// list.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace

void ChatFileDrops::install(QWidget* page, ChatFileActions actions) {
    // The page is the parent and deletes the filter with itself, so no pointer is kept here.
    new ChatFileDrops(page, std::move(actions));
}

ChatFileDrops::ChatFileDrops(QWidget* page, ChatFileActions actions)
    : QObject(page), m_actions(std::move(actions)) {
    page->setAcceptDrops(true);
    page->installEventFilter(this);
    // The composer takes drops and pastes itself (as text); files and pictures are ours.
    if (auto* composer = page->findChild<ComposerEdit*>(QStringLiteral("composerEdit"))) {
        composer->installEventFilter(this);
        // In a scrolling editor, drops arrive at the viewport and key presses at the editor
        // itself, so both are watched.
        composer->viewport()->installEventFilter(this);
    }
}

bool ChatFileDrops::takeFiles(const QMimeData* data) {
    const QStringList files = localFiles(data);
    if (files.isEmpty())
        return false;
    m_actions.sendFiles(files);
    return true;
}

bool ChatFileDrops::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (localFiles(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!takeFiles(drop->mimeData()))
            break;
        drop->acceptProposedAction();
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Paste))
            break;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Files go first: a clipboard that offers both files and an image is sent as files.
        if (takeFiles(data))
            return true;
        if (data && data->hasImage()) {
            const QImage picture = qvariant_cast<QImage>(data->imageData());
            if (!picture.isNull()) {
                m_actions.sendPicture(picture);
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace yvn
