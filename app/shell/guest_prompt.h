#pragma once

#include <QWidget>
#include <functional>

namespace yvn {

// Shown to a guest at the messages and account destinations: why to log in, and the way.
class GuestPrompt : public QWidget {
    Q_OBJECT
public:
    explicit GuestPrompt(std::function<void()> onLogin, QWidget* parent = nullptr);
};

} // namespace yvn
