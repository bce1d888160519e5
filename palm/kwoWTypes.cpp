#include "palm/kwoWTypes.h"

namespace palm {

bool PalmDesktopPresent = false;

}  // namespace palm
