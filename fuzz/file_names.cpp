// File names from a peer: the name proposed when saving an attachment and the devserver's
// stored name. Both keep the last path component and never hand out anything Windows would
// read as another place or a device. The labels of a peer's file and voice message show its
// name and numbers as sent, whatever they hold.
#include "file_names.h"
#include "chat/attachment_rules.h"
#include "fuzz_check.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>

using namespace yvn;

namespace {

void checkReduced(const QString& input, const QString& name) {
    YVN_FUZZ_CHECK(!name.isEmpty());
    YVN_FUZZ_CHECK(name.size() <= 120);
    for (const QChar c : name) {
        YVN_FUZZ_CHECK(!QStringLiteral("\\/:*?\"<>|").contains(c));
        YVN_FUZZ_CHECK(c.category() != QChar::Other_Control);
        YVN_FUZZ_CHECK(c.category() != QChar::Other_Format);
    }
    YVN_FUZZ_CHECK(!name.startsWith(QLatin1Char('.')));
    YVN_FUZZ_CHECK(!name.endsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char(' ')));
    YVN_FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    YVN_FUZZ_CHECK(!device.match(name).hasMatch());
    // A cut at the length limit never leaves half of a character behind.
    if (input.size() > 120 && name.size() >= 119)
        YVN_FUZZ_CHECK(!name.back().isHighSurrogate() || input.count(name.back()) > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the reading: UTF-8 as sent over HTTP, or raw UTF-16 so that lone
    // surrogates reach the code too.
    if (size == 0)
        return 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const QString input =
        (data[0] & 1)
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(rest), qsizetype((size - 1) / 2))
            : QString::fromUtf8(rest, qsizetype(size - 1));

    const QString proposed = safeAttachmentFileName(input);
    checkReduced(input, proposed);
    YVN_FUZZ_CHECK(safeAttachmentFileName(proposed) == proposed);

    const QString stored = dev::safeFileName(input);
    checkReduced(input, stored);
    YVN_FUZZ_CHECK(dev::safeFileName(stored) == stored);

    // The size and duration: any number JSON can carry, taken from the input's first bytes.
    double number = 0;
    if (size > sizeof number)
        std::memcpy(&number, data + 1, sizeof number);
    if (std::isfinite(number)) {
        const QString file =
            fileRowLabel(QJsonObject{{"filename", input}, {"size", number}, {"kind", "file"}});
        YVN_FUZZ_CHECK(file.startsWith(input + QStringLiteral(" · ")));
        YVN_FUZZ_CHECK(file.endsWith(QLatin1String("KB")));
        const QString voice = voiceButtonLabel(QJsonObject{{"duration_seconds", number}});
        YVN_FUZZ_CHECK(voice.startsWith(QStringLiteral("播放语音 · ")) &&
                       voice.endsWith(QStringLiteral("秒")));
    }
    return 0;
}
