/*
 * Prepares two separate argument lists: one for the application, one for the toolkit. The
 * application's arguments are collected, checked as UTF-8 and later turned into Qt strings; the
 * toolkit's list is built from the program path alone.
 */
#include "command_line.h"

#include <QStringDecoder>

namespace yvn::host {

std::vector<std::string> strictUtf8Arguments(const std::vector<std::string>& raw) {
    std::vector<std::string> result;
    result.reserve(raw.size());
    for (const std::string& argument : raw) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding runs when the call's result is converted to QString, so hasError() tells
        // nothing before this line. For "a", "\xff", "b" the result is "a", "", "b".
        const QString text = decoder(QByteArrayView(argument.data(), qsizetype(argument.size())));
        result.push_back(decoder.hasError() ? std::string() : argument);
        Q_UNUSED(text);
    }
    return result;
}

std::vector<std::string> posixArguments(int argc, char** argv) {
    std::vector<std::string> raw;
    for (int i = 1; i < argc; ++i)
        raw.emplace_back(argv[i] ? argv[i] : "");
    return strictUtf8Arguments(raw);
}

QStringList toStringList(const std::vector<std::string>& utf8) {
    QStringList list;
    list.reserve(qsizetype(utf8.size()));
    for (const std::string& argument : utf8)
        list.append(QString::fromUtf8(argument.data(), qsizetype(argument.size())));
    return list;
}

std::vector<std::string> toolkitArguments(const std::string& program, bool windows,
                                          const QString& platformVariable) {
    std::vector<std::string> arguments{program};
    // A variable holding only spaces counts as no choice.
    if (windows && platformVariable.trimmed().isEmpty()) {
        arguments.emplace_back("-platform");
        arguments.emplace_back("windows:darkmode=0");
    }
    return arguments;
}

} // namespace yvn::host
