// A stand-in whose entry points are bound by the programs and never called: each answers -1.
#include "DesktopRoot.h"

PALMDESKTOP_HSLOG20_ENTRY_POINTS(PALMDESKTOP_STUB, PALMDESKTOP_SKIP)
