/*
 * Holds one process-wide pointer to the sink in use, starting at a sink that prints to standard
 * error and always answers Ok. ShowMessage and ShowException both go through Messages().
 */
#include "platform/MessageSink.h"

#include <cstdio>

namespace platform {
namespace {

class StandardErrorSink : public MessageSink {
public:
    MessageResult Show(const std::string& text, const std::string& caption, MessageButtons, MessageIcon) override
    {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return MessageResult::Ok;
    }
    void Beep() override { std::fputc('\a', stderr); }
};

StandardErrorSink defaultSink;
MessageSink* current = &defaultSink;

}  // namespace

MessageSink& Messages() { return *current; }

MessageSink* SetMessageSink(MessageSink* sink)
{
    // The default is reported as nullptr, so passing the returned value back to SetMessageSink
    // restores the earlier state exactly.
    MessageSink* previous = current == &defaultSink ? nullptr : current;
    current = sink ? sink : &defaultSink;
    return previous;
}

void ShowMessage(const std::string& text) { Messages().Show(text, "", MessageButtons::Ok, MessageIcon::None); }

void ShowException(const std::exception& error)
{
    Messages().Show(error.what(), "", MessageButtons::Ok, MessageIcon::Error);
}

}  // namespace platform
