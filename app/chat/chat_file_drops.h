#pragma once

#include "app_export.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

namespace yvn {

// What the chat does with what arrived: send the files, or send the pasted picture.
struct ChatFileActions {
    std::function<void(QStringList)> sendFiles;
    std::function<void(QImage)> sendPicture;
};

// Files dropped onto the chat page are sent one after the other, and Ctrl+V in the composer
// sends a copied picture (or copied files); both go the way of the picture and file buttons,
// with the same limits and texts. Plain text still pastes as text.
class YVN_APP_EXPORT ChatFileDrops : public QObject {
    Q_OBJECT

public:
    // Watches `page` (and its composer) for as long as the page exists.
    static void install(QWidget* page, ChatFileActions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChatFileDrops(QWidget* page, ChatFileActions actions);
    bool takeFiles(const QMimeData* data);

    ChatFileActions m_actions;
};

} // namespace yvn
