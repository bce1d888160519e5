#include "platform/SystemParameters.h"

namespace platform {

int SystemParametersInfoA(unsigned, unsigned, void*, unsigned) { return 0; }
bool FontSmoothingEnabled() { return true; }
unsigned FontSmoothingType() { return FE_FONTSMOOTHINGCLEARTYPE; }

}  // namespace platform
