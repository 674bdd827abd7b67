#include "ui/kai_font.h"

#include "ui/theme.h"

namespace yvn::theme {

QFont kaiFont() {
    QFont font;
    font.setFamilies(kaiFontFamilies());
    font.setStyleHint(QFont::Serif);
    // A Kai face carries no hints of its own, so hinting it runs FreeType's auto-hinter,
    // which first measures a few dozen reference glyphs of the face: megabytes of the font
    // file read for the few characters of a slogan. At slogan sizes, and scaled as the login
    // slogan is, snapping its outlines to the pixel grid gains nothing visible.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace yvn::theme
