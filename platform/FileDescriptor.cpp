/*
 * Closes an owned descriptor at most once, and pushes a buffer through write until every byte is
 * taken, reporting errno values instead of raising.
 */
#include "platform/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

int FileDescriptor::Close()
{
    if (fd_ < 0)
        return 0;
    const int result = ::close(fd_);
    // Cleared even when close fails, so the destructor never closes the same number a second time.
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

int WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        bytes += wrote;
        size -= std::size_t(wrote);
    }
    return 0;
}

}  // namespace platform
