#pragma once

// Small building blocks of the quote and order views: labels showing server text as plain
// text, the muted, error and accent text colours, and the three button kinds.

#include "ui/theme.h"

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace yvn::trade {

enum class Tone { Normal, Muted, Error, Accent };

// A label for text that may come from the server: plain text, wrapped unless told otherwise.
QLabel* textLabel(const QString& text, QWidget* parent, const QString& role = {},
                  theme::TextStyle style = theme::TextStyle::BodyMedium, Tone tone = Tone::Normal,
                  bool wrap = true);
void setTone(QWidget* widget, Tone tone);
void setSemiBold(QWidget* widget);

// A slim loading bar that keeps its place while hidden: every poll loads, and a bar that came
// and went in a row of its own moved everything below it on each poll.
QProgressBar* loadingBar(const QString& role, QWidget* parent);

enum class ButtonKind { Tonal, Filled, Outlined, Text };
QPushButton* button(const QString& text, const QString& role, QWidget* parent,
                    ButtonKind kind = ButtonKind::Tonal);

} // namespace yvn::trade
