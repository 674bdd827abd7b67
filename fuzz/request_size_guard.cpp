// The development backend's first look at the raw bytes of a connection, ahead of QHttpServer:
// the size guard that follows request heads and declared bodies. Whatever arrives, it refuses
// with one of its four statuses or lets the bytes through, and the network's way of cutting
// the bytes into pieces never changes its verdict.
#include "request_size_guard.h"
#include "fuzz_check.h"

using namespace yvn::dev;

namespace {

struct Verdict {
    std::optional<RequestSizeScanner::Refusal> refusal;
    bool finished = false;
};

Verdict scan(const QByteArray& bytes, qint64 maxBody, qint64 maxHead, quint32 cutSeed) {
    RequestSizeScanner scanner(maxBody, maxHead);
    Verdict verdict;
    qsizetype at = 0;
    quint32 state = cutSeed;
    while (at < bytes.size()) {
        // A seed of 0 hands everything over at once; others cut pieces of 1 to 64 bytes.
        qsizetype piece = bytes.size() - at;
        if (cutSeed != 0) {
            state = state * 1103515245u + 12345u;
            piece = qMin<qsizetype>(piece, 1 + qsizetype((state >> 16) % 64));
        }
        const std::optional<RequestSizeScanner::Refusal> refusal =
            scanner.feed(bytes.mid(at, piece));
        at += piece;
        if (refusal) {
            YVN_FUZZ_CHECK(!verdict.refusal);
            verdict.refusal = refusal;
        }
        // Once finished, the scanner reads nothing more and never refuses again.
        if (scanner.finished())
            YVN_FUZZ_CHECK(!scanner.feed(bytes.mid(at)));
    }
    verdict.finished = scanner.finished();
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // Three bytes set the scene: how the network cuts the bytes, and the limits, small enough
    // for short inputs to reach them.
    const quint32 cutSeed = data[0];
    const qint64 maxHead = 16 + data[1];
    const qint64 maxBody = data[2];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    const Verdict whole = scan(bytes, maxBody, maxHead, 0);
    if (whole.refusal) {
        const int status = whole.refusal->status;
        YVN_FUZZ_CHECK(status == 400 || status == 411 || status == 413 || status == 431);
        YVN_FUZZ_CHECK(!whole.refusal->message.isEmpty() && !whole.refusal->reason.isEmpty());
        YVN_FUZZ_CHECK(whole.refusal->bodyBytesLeft >= 0);
        YVN_FUZZ_CHECK(whole.finished);
        // Only a request that declares something can be refused for it.
        if (status == 413)
            YVN_FUZZ_CHECK(bytes.toLower().contains("content-length"));
        if (status == 411)
            YVN_FUZZ_CHECK(bytes.toLower().contains("transfer-encoding"));
    }
    // Bytes with no complete head and within the head limit are only waited on.
    if (!bytes.contains("\r\n\r\n") && bytes.size() <= maxHead)
        YVN_FUZZ_CHECK(!whole.refusal && !whole.finished);

    const Verdict cut = scan(bytes, maxBody, maxHead, cutSeed | 1);
    YVN_FUZZ_CHECK(cut.refusal.has_value() == whole.refusal.has_value());
    if (cut.refusal)
        YVN_FUZZ_CHECK(cut.refusal->status == whole.refusal->status);
    YVN_FUZZ_CHECK(cut.finished == whole.finished);
    return 0;
}
