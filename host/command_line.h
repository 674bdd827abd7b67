#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace yvn::host {

// The arguments handed to the application: every argument after the program path, each
// checked to be UTF-8. An argument that is not valid UTF-8 becomes an empty string, so one
// bad argument never shifts the positions of the others.
std::vector<std::string> strictUtf8Arguments(const std::vector<std::string>& raw);

// The POSIX command line after the program path, as strict UTF-8.
std::vector<std::string> posixArguments(int argc, char** argv);

QStringList toStringList(const std::vector<std::string>& utf8);

// What the toolkit itself is started with: the program path only, since every argument
// belongs to the application. On Windows, unless a platform was chosen through
// QT_QPA_PLATFORM (`platformVariable`), the toolkit is also told to keep its hands off the
// title bar's dark mode: the host alone sets it, from the system theme, at creation and on
// colourisation changes, and the toolkit would otherwise switch it on other notifications.
std::vector<std::string> toolkitArguments(const std::string& program, bool windows,
                                          const QString& platformVariable);

} // namespace yvn::host
