#pragma once
// The root of the programs' own exceptions: a message and nothing else.
#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message)
    {}
    std::string Message() const { return what(); }
};

// A graphic file that cannot be decoded (bad BMP, GIF, JPEG, PNG, metafile).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened, created, read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// A text that does not read as a number where one is required.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
