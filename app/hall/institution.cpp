// Opening an institution: its profile and every public service it offers.
#include "hall/institution_page.h"
#include "hall/open_page_claim.h"
#include "hall/policy_services.h"
#include "state/home_page_state.h"

#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

QCoro::Task<> fillInstitution(QPointer<HomePageState> state, QPointer<InstitutionPage> page,
                              QCoro::Task<JsonList> directory, std::function<void()> beforeAction) {
    try {
        const JsonList services = co_await std::move(directory);
        if (!state || !page)
            co_return;
        page->showServices(services, [&](const QJsonObject& service) {
            return state->_serviceCard(service, beforeAction);
        });
    } catch (...) {
        if (page)
            page->showFailure();
    }
}

} // namespace

QCoro::Task<> HomePageState::_showInstitution(JsonList services, bool closeParent, QWidget* below) {
    auto alive = _alive();
    if (services.isEmpty())
        co_return;
    const OpenPageClaim claim(*this, QStringLiteral("institution"));
    if (!claim)
        co_return;
    const QJsonObject institution = services.first();
    QPointer<QWidget> parentPage(below);
    auto* page = new InstitutionPage(institution, _serviceRegionLabel(institution),
                                     below ? below : _dialogHost());
    QPointer<InstitutionPage> guard(page);
    // Leaving towards a conversation or the login closes this page, and with
    // `closeParent` the page it was opened over.
    auto beforeAction = [guard, parentPage, closeParent] {
        if (guard)
            guard->reject();
        if (closeParent && parentPage) {
            if (auto* dialog = qobject_cast<QDialog*>(parentPage.data()))
                dialog->reject();
        }
    };
    fillInstitution(alive, guard,
                    _policyServiceDirectory(
                        recordText(institution, QStringLiteral("provider_username")), false),
                    beforeAction);
    page->open();
    co_await qCoro(page, &QDialog::finished);
    page->deleteLater(); // the close may come from a button inside the page
}

} // namespace yvn
