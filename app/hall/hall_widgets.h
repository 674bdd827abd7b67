#pragma once

#include <QString>

class QProgressBar;
class QWidget;

namespace yvn {

class HomePageState;
class SectionHeader;

// The shared section title row, kept as a SectionHeader so its title can change in place.
SectionHeader* sectionHeader(HomePageState& state, const QString& title, QWidget* parent,
                             QWidget* trailing = nullptr);
// The thin busy bar above a list.
QProgressBar* thinProgress(QWidget* parent, const char* name);

} // namespace yvn
