// One descriptor guard and one write-all loop for every writer of a whole buffer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/FileDescriptor.h"

namespace {

using platform::FileDescriptor;
using platform::WriteAll;

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesWithItsOwnerOrOnceWhenAsked)
{
    int fd = -1;
    {
        const FileDescriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = file.Get();
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(IsOpen(fd));
    }
    EXPECT_FALSE(IsOpen(fd));

    FileDescriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = file.Get();
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Get(), -1);
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_EQ(file.Close(), 0);  // nothing left to close
    EXPECT_EQ(FileDescriptor().Close(), 0);
}

TEST(WriteAll, WritesEveryByteAlsoPastAPipesBuffer)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FileDescriptor reading(ends[0]), writing(ends[1]);
    // More than a pipe holds: the writes block and may return short until the reader drains it.
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    std::string received;
    std::thread reader([&] {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(reading.Get(), chunk, sizeof chunk)) > 0)
            received.append(chunk, std::size_t(n));
    });
    const int error = WriteAll(writing.Get(), bytes.data(), bytes.size());
    writing.Close();
    reader.join();
    EXPECT_EQ(error, 0);
    EXPECT_EQ(received, bytes);
}

TEST(WriteAll, GivesTheFailedWritesError)
{
    const char byte = 'x';
    EXPECT_EQ(WriteAll(-1, &byte, 1), EBADF);
    const FileDescriptor readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(WriteAll(readOnly.Get(), &byte, 1), EBADF);
    EXPECT_EQ(WriteAll(-1, &byte, 0), 0);  // nothing to write is no failure
    const FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    if (full.Get() >= 0) {
        EXPECT_EQ(WriteAll(full.Get(), &byte, 1), ENOSPC);
    }
}

}  // namespace
