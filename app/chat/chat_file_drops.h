#pragma once

#include "app_export.h"

#include <QObject>
#include <QPointer>

class QMimeData;
class QWidget;

namespace yvn {

class HomePageState;

// Files dropped onto the chat page are sent one after the other, and Ctrl+V in the composer
// sends a copied picture (or copied files); both go the way of the picture and file buttons,
// with the same limits and texts. Plain text still pastes as text.
class YVN_APP_EXPORT ChatFileDrops : public QObject {
    Q_OBJECT

public:
    // Watches `page` (and its composer) for as long as the page exists.
    static void install(QWidget* page, HomePageState& state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChatFileDrops(QWidget* page, HomePageState& state);
    bool takeFiles(const QMimeData* data);

    QPointer<HomePageState> m_state;
};

} // namespace yvn
