/*
 * Builds the windows' font: an 11-pixel sans serif in the first listed family that is installed.
 */
#include "albumforge/ui/WindowFont.h"

#include <QStringList>

namespace albumforge {

QFont WindowFont()
{
    QFont font;
    font.setFamilies({"MS Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans", "Helvetica"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

}  // namespace albumforge
