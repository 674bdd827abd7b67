#pragma once

#include <QString>

class QWidget;

namespace yvn {

class HomePageState;
class SectionHeader;

// The shared section title row, kept as a SectionHeader so its title can change in place.
SectionHeader* sectionHeader(HomePageState& state, const QString& title, QWidget* parent,
                             QWidget* trailing = nullptr);

} // namespace yvn
