#pragma once

class QWidget;

namespace yvn {

class HomePageState;

// The window that the hall's dialogs and pages open over: the topmost modal page when one
// is open, else the main window holding the state's page (none for a bare state).
QWidget* hallHost(const HomePageState& state);

} // namespace yvn
