// The API address rules: normalising, validating, choosing among the sources and deriving the
// realtime address from whatever the user typed or the launcher passed.
#include "backend/api_config.h"
#include "fuzz_check.h"

#include <QUrl>

using namespace yvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Three candidates separated by NUL bytes: launch, saved and production address.
    const QList<QByteArray> parts = bytes.split('\0');
    const auto part = [&](int i) -> std::optional<QString> {
        if (i >= parts.size())
            return std::nullopt;
        return QString::fromUtf8(parts[i]);
    };
    const QString typed = part(0).value_or(QString());

    const QString normal = normalizeApiBaseUrl(typed);
    YVN_FUZZ_CHECK(!normal.endsWith(QLatin1Char('/')));
    YVN_FUZZ_CHECK(normalizeApiBaseUrl(normal) == normal);
    const bool valid = isValidApiBaseUrl(typed);
    if (valid) {
        const QUrl url(typed.trimmed());
        YVN_FUZZ_CHECK(url.scheme() == QLatin1String("http") ||
                       url.scheme() == QLatin1String("https"));
        YVN_FUZZ_CHECK(!url.host().isEmpty());
        YVN_FUZZ_CHECK(!url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty());
        // The realtime address stays on the same host and only ever adds "/ws".
        const QUrl realtime = realtimeUriForApiBase(typed);
        YVN_FUZZ_CHECK(realtime.isValid());
        YVN_FUZZ_CHECK(realtime.host() == url.host());
        YVN_FUZZ_CHECK(realtime.path() == QLatin1String("/ws"));
        YVN_FUZZ_CHECK(
            realtime.scheme() ==
            (url.scheme() == QLatin1String("https") ? QLatin1String("wss") : QLatin1String("ws")));
        YVN_FUZZ_CHECK(realtime.userInfo().isEmpty() && !realtime.hasQuery());
    } else {
        (void)realtimeUriForApiBase(typed);
    }
    const QString effective = effectiveApiBase(typed);
    YVN_FUZZ_CHECK(effective.size() <= typed.size());

    const QString chosen = resolveApiBaseUrl(part(0), part(1), part(2).value_or(QString()));
    // Whatever the sources hold, requests only ever go to a valid address.
    YVN_FUZZ_CHECK(isValidApiBaseUrl(chosen));
    YVN_FUZZ_CHECK(normalizeApiBaseUrl(chosen) == chosen);
    return 0;
}
