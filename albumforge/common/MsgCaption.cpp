/*
 * Builds the message box caption once from the running program's file name, cut to its name part.
 */
#include "albumforge/common/MsgCaption.h"

#include "platform/Process.h"

namespace albumforge {
namespace {

std::string ProgramTitle()
{
    std::string name = platform::ProgramFileName();
    const auto slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.rfind('.');
    // A dot at position 0 is kept, so "/opt/.tool" gives ".tool", while "/usr/bin/albumforge.x"
    // gives "albumforge".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

}  // namespace

std::string MsgCaption;

void InitMsgCaption() { MsgCaption = ProgramTitle(); }

}  // namespace albumforge
