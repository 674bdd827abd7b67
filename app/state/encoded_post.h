#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace yvn {

class HomePageState;

// A POST whose JSON body is already encoded, sent as it is, with its own time limit: large
// uploads write their body piece by piece rather than through a document.
QCoro::Task<QJsonValue> postEncoded(HomePageState& state, QString path, QByteArray body,
                                    std::chrono::milliseconds limit);

} // namespace yvn
