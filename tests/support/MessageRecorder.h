#pragma once
// A message sink for tests: records every message box (text, caption, icon) and counts the beeps.
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageSink.h"

namespace testsupport {

struct ShownMessage {
    std::string Text;
    std::string Caption;
    platform::MessageIcon Icon = platform::MessageIcon::None;
};

class MessageRecorder : public platform::MessageSink {
public:
    platform::MessageResult Show(const std::string& text, const std::string& caption, platform::MessageButtons,
                                 platform::MessageIcon icon) override
    {
        Shown.push_back({text, caption, icon});
        if (OnShow)
            OnShow(text);
        return platform::MessageResult::Ok;
    }
    void Beep() override { ++Beeps; }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage& m : Shown)
            texts.push_back(m.Text);
        return texts;
    }

    std::vector<ShownMessage> Shown;
    int Beeps = 0;
    // Called with the text of each box as it is shown (while the box would be up).
    std::function<void(const std::string&)> OnShow;
};

// A recorder that is the process's message sink while it lives; the previous sink comes back after.
class InstalledMessageRecorder : public MessageRecorder {
public:
    InstalledMessageRecorder()
        : previous_(platform::SetMessageSink(this))
    {}
    InstalledMessageRecorder(const InstalledMessageRecorder&) = delete;
    InstalledMessageRecorder& operator=(const InstalledMessageRecorder&) = delete;
    ~InstalledMessageRecorder() override { platform::SetMessageSink(previous_); }

private:
    platform::MessageSink* previous_;
};

}  // namespace testsupport
