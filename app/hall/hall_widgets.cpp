/*
 * Builds two small widgets that hall pages share: a section title row and a thin loading bar.
 */
#include "hall/hall_widgets.h"

#include "shell/home_page_state.h"
#include "ui/section_header.h"

#include <QProgressBar>

namespace yvn {

SectionHeader* sectionHeader(HomePageState& state, const QString& title, QWidget* parent,
                             QWidget* trailing) {
    QWidget* built = state._sectionHeader(title, trailing);
    auto* header = qobject_cast<SectionHeader*>(built);
    if (!header) {
        delete built;
        header = new SectionHeader(title, trailing);
    }
    // Neither way of building the row passes a parent, so this call is what ties it to its owner.
    header->setParent(parent);
    return header;
}

QProgressBar* thinProgress(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAccessibleName(QStringLiteral("正在加载"));
    // An empty range makes Qt show a busy animation instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    return bar;
}

} // namespace yvn
