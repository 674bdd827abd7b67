// Loading the service hall: the paged services list and the whole service directory.
#include "base/http_json.h"
#include "base/record_lists.h"
#include "base/request_errors.h"
#include "hall/hall_vocabulary.h"
#include "state/home_page_state.h"

namespace yvn {

namespace {
constexpr int kServicesPage = 100;
// A server that ignores the offset would otherwise be asked for ever.
constexpr int kDirectoryPages = 100;
} // namespace

// Loads the first page or the one after the services already held. An option left unset keeps the
// stored query or category, while one that is set but empty clears it.
QCoro::Task<> HomePageState::_loadServices(ListLoad options) {
    if (options.query)
        _servicesQuery = options.query->trimmed();
    if (options.category)
        _serviceCategory = *options.category;
    // An answer whose number is no longer the latest is dropped. It leaves _servicesLoading alone,
    // because the newer call still running clears that flag.
    const int seq = ++_servicesRequestSeq;
    // With 100 services held, the next page starts at offset 100.
    const int offset = options.more ? static_cast<int>(_services.size()) : 0;
    _update([this] {
        _servicesLoading = true;
        _servicesError.reset();
    });

    QueryPairs query{{QStringLiteral("limit"), QString::number(kServicesPage)},
                     {QStringLiteral("offset"), QString::number(offset)}};
    if (!_servicesQuery.isEmpty())
        query.append({QStringLiteral("q"), _servicesQuery});
    if (!_serviceCategory.isEmpty())
        query.append({QStringLiteral("category"), _serviceCategory});
    if (_region != kWholeCountry)
        query.append({QStringLiteral("region"), _region});

    auto alive = _alive();
    try {
        const RequestOptions request = RequestOptions::get().unauthenticated();
        const QJsonValue answer =
            co_await _request(QStringLiteral("/services?") + encodeQuery(query), request);
        // The state may have gone during the wait, so alive is tested before any member is read.
        if (!alive || seq != _servicesRequestSeq)
            co_return;
        const JsonList page = recordsOf(answer);
        _update([&] {
            if (options.more)
                appendNewById(_services, page);
            else
                _services = page;
            // A full page of 100 counts as a sign of more, while 37 records end the list.
            _servicesHasMore = page.size() == kServicesPage;
        });
    } catch (...) {
        if (!alive || seq != _servicesRequestSeq)
            co_return;
        _update([this] { _servicesError = QStringLiteral("机构加载失败，请检查网络后重试。"); });
    }
    _update([this] { _servicesLoading = false; });
}

QString HomePageState::_serviceRegionLabel(const QJsonObject& record) {
    return serviceRegionLabel(record);
}

// Gathers the pages in a local list and leaves the hall's own list and filters untouched. The
// region is copied once, so a change of city between two pages cannot mix regions.
QCoro::Task<JsonList> HomePageState::_policyServiceDirectory(QString provider, bool local) {
    const QString region = _region;
    JsonList directory;
    auto alive = _alive();
    for (int offset = 0; offset < kDirectoryPages * kServicesPage; offset += kServicesPage) {
        QueryPairs query{{QStringLiteral("limit"), QString::number(kServicesPage)},
                         {QStringLiteral("offset"), QString::number(offset)}};
        if (!provider.isEmpty())
            query.append({QStringLiteral("provider"), provider});
        if (local && region != kWholeCountry)
            query.append({QStringLiteral("region"), region});
        // Throwing here, rather than returning, keeps a partial directory from passing for a
        // complete one.
        if (!alive)
            throw SupersededRequest();
        const RequestOptions request = RequestOptions::get().unauthenticated();
        const JsonList page = recordsOf(
            co_await _request(QStringLiteral("/services?") + encodeQuery(query), request));
        directory.append(page);
        // A short page is the last: 250 records take three requests, of 100, 100 and 50.
        if (page.size() < kServicesPage)
            break;
    }
    co_return directory;
}

} // namespace yvn
