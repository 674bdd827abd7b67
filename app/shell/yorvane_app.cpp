/*
 * Fills the window with the home page and paints the colour behind it. A change of appearance
 * restyles the application at once, then runs an animation whose steps store a colour and ask for
 * a repaint; painting only reads that stored colour.
 */
#include "shell/yorvane_app.h"

#include "look/appearance.h"
#include "shell/home_page.h"
#include "ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace yvn {

YorvaneApp::YorvaneApp(QWidget* parent)
    : QWidget(parent), m_home(new HomePage(this)), m_background(appAppearance().color()),
      m_transition(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("yorvaneRoot"));
    setWindowTitle(QStringLiteral("Yorvane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_home);

    m_transition->setDuration(200);
    m_transition->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_background = value.value<QColor>();
        update();
    });
    connect(&appAppearance(), &AppearanceController::changed, this, &YorvaneApp::appearanceChanged);
}

void YorvaneApp::appearanceChanged() {
    const QColor target = appAppearance().color();
    // The style sheet (page canvases, palette) switches at once; the root's own background,
    // which shows behind the pages, eases over.
    theme::applyToApplication(target);
    // Stopped before the visibility test, since a running animation would overwrite the colour set
    // there.
    m_transition->stop();
    if (!isVisible()) {
        m_background = target;
        return;
    }
    // Starts from the colour painted now, not the last target: a white to black change interrupted
    // at 100 ms continues from mid grey without a jump.
    m_transition->setStartValue(m_background);
    m_transition->setEndValue(target);
    m_transition->start();
}

void YorvaneApp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

} // namespace yvn
