/*
 * Offers the service categories as chips and starts a service search with the one clicked. The
 * dialog records the choice and closes; the page method waits for that, reads the choice and loads
 * the list. Closing it in another way leaves the choice unset, and the page then stays as it was.
 */
#include "hall/service_categories_dialog.h"

#include "hall/hall_vocabulary.h"
#include "state/home_page_state.h"
#include "ui/small_widgets.h"
#include "ui/wrapping_row_layout.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace yvn {

ServiceCategoriesDialog::ServiceCategoriesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("serviceCategoriesDialog"));
    setWindowTitle(QStringLiteral("全部服务分类"));
    auto* chips = new QWidget(this);
    auto* flow = new WrappingRowLayout(chips, 8, 8, WrappingRowLayout::NaturalWidth::WidestItem);
    for (const QString& category : allServiceCategories()) {
        QPushButton* chip = makeChip(category, chips, "serviceCategoryChip");
        chip->setCheckable(false);
        connect(chip, &QPushButton::clicked, this, [this, category] {
            // Must be stored before accept(), which emits finished() and so wakes the code that
            // reads the choice.
            m_choice = category;
            accept();
        });
        flow->addWidget(chip);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chips);
    setMinimumWidth(460);
    disableAutoDefault(this);
}

QCoro::Task<> HomePageState::_showServiceCategories() {
    auto alive = _alive();
    auto* dialog = new ServiceCategoriesDialog(_dialogHost());
    QPointer<ServiceCategoriesDialog> guard(dialog);
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    // The dialog may have been destroyed along with its host during the wait, so it is reached
    // only through the guard from here on.
    if (!guard)
        co_return;
    const std::optional<QString> choice = guard->choice();
    guard->deleteLater();
    if (!choice || !alive)
        co_return;
    // Drops the old search text, which would otherwise stand above a list picked by category.
    _search->clear();
    _start(_loadServices({QString(), *choice, false}));
}

} // namespace yvn
