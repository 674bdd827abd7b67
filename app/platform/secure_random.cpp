/*
 * Fills a buffer with bytes drawn one by one from the operating system's random generator.
 */
#include "platform/secure_random.h"

#include <QRandomGenerator>

namespace yvn {

QByteArray SystemSecureRandom::bytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    auto* generator = QRandomGenerator::system();
    // bounded() excludes its limit, so each draw is 0 to 255.
    for (char& c : out)
        c = static_cast<char>(generator->bounded(256));
    return out;
}

} // namespace yvn
