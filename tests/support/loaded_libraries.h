#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace yvn::test {

// Whether a shared library whose file name starts with `name` is mapped into this process
// (Linux; elsewhere the answer is always no).
inline bool libraryLoaded(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray path = line.mid(line.indexOf('/'));
        if (line.contains('/') && path.mid(path.lastIndexOf('/') + 1).startsWith(name.toUtf8()))
            return true;
    }
    return false;
}

} // namespace yvn::test
