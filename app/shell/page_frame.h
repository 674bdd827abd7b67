#pragma once

#include <QWidget>

namespace yvn {

class HomePageState;

// Placeholder until the page frame lands.
class PageFrame : public QWidget {
    Q_OBJECT
public:
    explicit PageFrame(HomePageState& state, QWidget* parent = nullptr);
};

} // namespace yvn
