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

} // namespace yvn::host
