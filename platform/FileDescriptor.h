#pragma once
// An open file's descriptor owned by one object, closed with it also when a reader raises, and
// writing a whole buffer through one.
#include <cstddef>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd)
    {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // The descriptor, -1 when there is none.
    int Get() const { return fd_; }
    // Closes it now; 0, or close's errno value. Afterwards there is none.
    int Close();

private:
    int fd_;
};

// Writes all size bytes, going on after an interrupted or partial write; 0, or the errno value of
// the write that failed (EIO when the system took no byte).
int WriteAll(int fd, const void* data, std::size_t size);

}  // namespace platform
