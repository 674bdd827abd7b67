/*
 * Resolves the parent at each call, because a dialog placed under an open modal page could not be
 * used.
 */
#include "hall/hall_host.h"

#include "shell/home_page_state.h"

#include <QApplication>
#include <QWidget>

namespace yvn {

QWidget* hallHost(const HomePageState& state) {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (auto* page = qobject_cast<QWidget*>(state.parent()))
        return page->window();
    return nullptr;
}

} // namespace yvn
