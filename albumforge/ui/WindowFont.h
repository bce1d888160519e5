#pragma once
// The font of the collection maker's windows.
#include <QFont>

namespace albumforge {

// The windows' font: MS Sans Serif of 11 pixels where it is installed, else the narrowest
// Arial-like sans serif at hand, so that the captions fit the controls sized for it.
QFont WindowFont();

}  // namespace albumforge
