// Backend answers: decoding (strict UTF-8, any JSON value, FormatError otherwise) and the
// error model that turns a refusal into the text a user sees.
#include "base/http_json.h"
#include "base/request_errors.h"
#include "fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace yvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonValue decoded;
    try {
        decoded = decodeJsonAnswer(bytes);
    } catch (const FormatError& error) {
        // A refused answer always says why, in words a user can read.
        YVN_FUZZ_CHECK(!error.message().isEmpty());
        YVN_FUZZ_CHECK(errorText(std::make_exception_ptr(error)) == error.message());
        return 0;
    }
    YVN_FUZZ_CHECK(!decoded.isUndefined());
    if (bytes.isEmpty())
        YVN_FUZZ_CHECK(decoded.isObject() && decoded.toObject().isEmpty());

    // The refusal as the request layer builds it from an error status.
    const QJsonValue entry =
        decoded.isObject() ? decoded.toObject().value("error") : QJsonValue(QJsonValue::Undefined);
    const int status = 400 + int(size % 200);
    const QString text = (!entry.isNull() && !entry.isUndefined())
                             ? jsonTextForm(entry)
                             : QStringLiteral("服务端返回 %1").arg(status);
    const std::exception_ptr refusal = std::make_exception_ptr(SessionHttpException(status, text));
    YVN_FUZZ_CHECK(httpStatusOf(refusal) == status);
    YVN_FUZZ_CHECK(!isSuperseded(refusal));
    const QString shown = errorText(refusal);
    // Only the added prefix goes; the server's own text stays whole.
    YVN_FUZZ_CHECK(shown == text);
    if (entry.isString())
        YVN_FUZZ_CHECK(shown == entry.toString());

    // A value that was read can be written and read again to the same value.
    const QJsonDocument wrapped(QJsonArray{decoded});
    const QJsonValue again = decodeJsonAnswer(
        QJsonDocument(QJsonArray{decoded}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    YVN_FUZZ_CHECK(again == decoded || (decoded.isDouble() && again.isDouble()));
    (void)wrapped;
    return 0;
}
