#pragma once
// A message sink for tests: records every message box text and counts the beeps.
#include <string>
#include <vector>

#include "platform/MessageSink.h"

namespace testsupport {

class MessageRecorder : public platform::MessageSink {
public:
    platform::MessageResult Show(const std::string& text, const std::string&, platform::MessageButtons,
                                 platform::MessageIcon) override
    {
        Texts.push_back(text);
        return platform::MessageResult::Ok;
    }
    void Beep() override { ++Beeps; }

    std::vector<std::string> Texts;
    int Beeps = 0;
};

}  // namespace testsupport
