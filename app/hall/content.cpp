// Loading the policy list.
#include "base/http_json.h"
#include "base/record_lists.h"
#include "hall/hall_vocabulary.h"
#include "state/home_page_state.h"

namespace yvn {

namespace {
constexpr int kContentPage = 50;
} // namespace

// Filters persist between calls: an option left unset keeps the earlier query or category, so
// loading more needs only the more flag.
QCoro::Task<> HomePageState::_loadContent(ListLoad options) {
    if (options.query)
        _contentQuery = options.query->trimmed();
    if (options.category)
        _contentCategory = *options.category;
    // Numbers each load so that only the newest may change the list. If load 2 starts while load 1
    // waits, load 1 finds 1 != 2 and leaves without clearing the loading flag, which now belongs
    // to load 2.
    const int seq = ++_contentRequestSeq;
    const int offset = options.more ? static_cast<int>(_content.size()) : 0;
    _update([this] {
        _contentLoading = true;
        _contentError.reset();
    });

    QueryPairs query{{QStringLiteral("limit"), QString::number(kContentPage)},
                     {QStringLiteral("offset"), QString::number(offset)}};
    if (_region != kWholeCountry)
        query.append({QStringLiteral("region"), _region});
    if (!_contentQuery.isEmpty())
        query.append({QStringLiteral("q"), _contentQuery});
    if (!_contentCategory.isEmpty())
        query.append({QStringLiteral("category"), _contentCategory});

    auto alive = _alive();
    try {
        const RequestOptions request =
            _token ? RequestOptions::get() : RequestOptions::get().unauthenticated();
        const QJsonValue answer =
            co_await _request(QStringLiteral("/content?") + encodeQuery(query), request);
        if (!alive || seq != _contentRequestSeq)
            co_return;
        const JsonList page = recordsOf(answer);
        _update([&] {
            if (options.more)
                appendNewById(_content, page);
            else
                _content = page;
            // A full page is taken to mean that more may follow. With exactly 100 records, the
            // third request returns none and ends the paging.
            _contentHasMore = page.size() == kContentPage;
        });
    } catch (...) {
        if (!alive || seq != _contentRequestSeq)
            co_return;
        // The records already loaded stay in the list.
        _update([this] { _contentError = QStringLiteral("政策加载失败，请检查网络后重试。"); });
    }
    _update([this] { _contentLoading = false; });
}

} // namespace yvn
