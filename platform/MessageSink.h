#pragma once
// Message boxes, the beep and the application's error report go through one replaceable sink:
// the programs install one that shows Qt message boxes, tests install a recorder.
#include <exception>
#include <string>

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageResult { Ok, Cancel, Yes, No };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageResult Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                               MessageIcon icon) = 0;
    virtual void Beep() = 0;
};

// The sink in use; without one installed, messages go to standard error and answer Ok.
MessageSink& Messages();
// Installs a sink (not owned) and returns the previous one; nullptr restores the default.
MessageSink* SetMessageSink(MessageSink* sink);

// ShowMessage of the class library: a modal box with the text and an OK button.
void ShowMessage(const std::string& text);
// The application's default error report: a box with the exception's text.
void ShowException(const std::exception& error);

}  // namespace platform
