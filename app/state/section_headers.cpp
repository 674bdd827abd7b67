/*
 * Gets the title row from the state, makes sure it is a SectionHeader by building one when the
 * cast fails, and puts it under the given parent.
 */
#include "state/section_headers.h"

#include "state/home_page_state.h"
#include "ui/section_header.h"

namespace yvn {

SectionHeader* sectionHeader(HomePageState& state, const QString& title, QWidget* parent,
                             QWidget* trailing) {
    QWidget* built = state._sectionHeader(title, trailing);
    auto* header = qobject_cast<SectionHeader*>(built);
    if (!header) {
        delete built;
        header = new SectionHeader(title, trailing);
    }
    header->setParent(parent);
    return header;
}

} // namespace yvn
