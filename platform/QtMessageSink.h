#pragma once
// The programs' message sink: Qt message boxes and the system beep. A box without a caption is
// captioned with the application's title, which is the program's file name unless the program set one.
// The text is plain text, and a long name without spaces in it wraps inside the box.
//
// Qt lets no exception pass through its event loop, so every event handler runs inside Guard, which
// shows an escaping exception the way the application's default error report does and goes on.
#include <exception>
#include <utility>

#include "platform/MessageSink.h"

namespace platform {

class QtMessageSink : public MessageSink {
public:
    MessageResult Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                       MessageIcon icon) override;
    void Beep() override;
};

// Installs one process-wide QtMessageSink for the life of the program.
void InstallQtMessageSink();

// Runs handler; an exception derived from std::exception is shown through ShowException.
template <class Handler>
void Guard(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

}  // namespace platform
