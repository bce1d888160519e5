#pragma once
// The caption of the picture steps' message boxes (the turns' errors, the main window's reports).
#include <string>

namespace albumforge {

// The program's file name without folder and extension; empty until the start sets it.
extern std::string MsgCaption;
// Sets MsgCaption from the running program; called once at start-up.
void InitMsgCaption();

}  // namespace albumforge
