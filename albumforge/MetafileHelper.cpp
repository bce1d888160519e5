/*
 * Draws a metafile in a separate helper program, so a library fault ends the helper and not this
 * process. DrawInMetafileHelper spawns the helper with one end of a Unix socket pair as its
 * standard input and output. It sends one kind byte and the metafile bytes, shuts its writing
 * half, then reads one answer byte followed by either a picture (width, height, 24-bit rows) or an
 * error text. Sending, receiving and the final wait share one deadline taken from the time limit,
 * and past it the helper is killed. The helper's path and time limit can be replaced process-wide
 * through a mutex-guarded override.
 */
#include "albumforge/MetafileHelper.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "albumforge/MetafileDrawing.h"
#include "platform/Exception.h"

extern char** environ;

namespace albumforge {
namespace {

using Clock = std::chrono::steady_clock;

// Process-wide replacement for the helper's path and time limit; an empty path means the helper
// next to the executable is used.
struct Override {
    std::mutex mutex;
    std::string path;
    std::chrono::milliseconds timeLimit = MetafileHelperTimeLimit;
};

Override& TheOverride()
{
    // A function-local static is built on first use, so the mutex exists before any caller locks
    // it.
    static Override value;
    return value;
}

const char* KindName(MetafileKind kind, const std::uint8_t* data, std::size_t size)
{
    // For Any the name only labels messages: EMF when the data carry an EMF header, otherwise WMF.
    return kind == MetafileKind::Emf || (kind == MetafileKind::Any && IsEmf(data, size)) ? "EMF" : "WMF";
}

class Descriptor {
public:
    // Owns one socket end; Close may run more than once and leaves -1, so the destructor never
    // closes a number already closed and possibly reused.
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The helper, killed and reaped however the drawing ends.
class Helper {
public:
    Helper(const std::string& path, int childEnd, const char* kind)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's end becomes both its standard input and output; these copies are made
        // without close-on-exec, while both original ends carry SOCK_CLOEXEC, so the helper keeps
        // only fds 0 and 1.
        posix_spawn_file_actions_adddup2(&actions, childEnd, 0);
        posix_spawn_file_actions_adddup2(&actions, childEnd, 1);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        const int error = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = -1;
            throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kind + ": не запускается вспомогательная программа метафайлов " +
                                            path + ": " + std::strerror(error));
        }
    }
    ~Helper()
    {
        // Any path that leaves without a Wait, such as an exception during the exchange, kills and
        // reaps the child here so no zombie is left.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // The wait status once it has ended; killed when it has not by the deadline.
    int Wait(Clock::time_point deadline = Clock::time_point::min())
    {
        int status = 0;
        for (;;) {
            // Before the deadline this polls with WNOHANG every 200 microseconds; from the
            // deadline on, the child is killed and the wait blocks. With the default deadline
            // every wait blocks, and an interrupted one kills the child.
            const pid_t ended = ::waitpid(pid_, &status, Clock::now() < deadline ? WNOHANG : 0);
            if (ended == pid_ || (ended < 0 && errno != EINTR))
                break;
            if (ended == 0)
                ::usleep(200);
            if (Clock::now() >= deadline)
                ::kill(pid_, SIGKILL);
        }
        // Marked as reaped, so the destructor neither kills nor waits again.
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// Raised only inside the exchange; DrawInMetafileHelper turns it into an EInvalidGraphic naming
// the limit.
class TimedOut {};

// Waits for the socket to be ready for events, at most until the deadline.
void WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            throw TimedOut();
        pollfd p{fd, events, 0};
        // The timeout is the time left plus one millisecond, because the cast truncates (250.7 ms
        // left polls 251 ms), and at most one second before the clock is checked again; a poll
        // error other than EINTR counts as a timeout.
        const int ready = ::poll(&p, 1, int(left < 1000 ? left + 1 : 1000));
        if (ready > 0)
            return;
        if (ready < 0 && errno != EINTR)
            throw TimedOut();
    }
}

// False when the helper has stopped reading (it ended or is ending).
bool SendAll(int fd, const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        WaitFor(fd, POLLOUT, deadline);
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, so a helper
        // that quits early makes this return false rather than ending the program.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

// The number of bytes read: less than size only at the end of the stream.
std::size_t ReceiveAll(int fd, std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    std::size_t got = 0;
    while (got < size) {
        WaitFor(fd, POLLIN, deadline);
        const ssize_t n = ::recv(fd, data + got, size - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero is end of stream; any other failure also ends the read with the count so far.
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    // Little-endian: the bytes 0x40 0x01 0x00 0x00 give 320.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// The answer's picture read into the bitmap; false when the stream ends before it is whole.
bool ReceivePicture(int fd, platform::Bitmap& bitmap, const char* kind, Clock::time_point deadline)
{
    std::uint8_t size[8];
    if (ReceiveAll(fd, size, sizeof size, deadline) != sizeof size)
        return false;
    const std::uint32_t width = ReadU32(size), height = ReadU32(size + 4);
    // Both sides are checked against MaxBitmapSide before the bitmap is allocated.
    if (width > std::uint32_t(platform::MaxBitmapSide) || height > std::uint32_t(platform::MaxBitmapSide))
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kind + ": изображение слишком велико");
    platform::Bitmap picture(int(width), int(height), platform::PixelFormat::Bits24);
    // Rows are read straight into the scan lines, three bytes a pixel (width 100 reads 300 bytes a
    // row); the caller's bitmap is replaced only after every row has arrived.
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (int y = 0; y < int(height); ++y)
        if (ReceiveAll(fd, picture.ScanLine(y), rowBytes, deadline) != rowBytes)
            return false;
    bitmap = std::move(picture);
    return true;
}

std::string Ending(int status)
{
    if (WIFSIGNALED(status)) {
        const char* name = ::sigdescr_np(WTERMSIG(status));
        return "библиотека метафайлов аварийно завершилась на нём (" + std::string(name ? name : "неизвестный сигнал") + ", сигнал " +
               std::to_string(WTERMSIG(status)) + ")";
    }
    return "вспомогательная программа метафайлов завершилась с кодом " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string MetafileHelperPath()
{
    {
        Override& override = TheOverride();
        const std::lock_guard<std::mutex> lock(override.mutex);
        if (!override.path.empty())
            return override.path;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without an override, the helper named MetafileHelperName in the executable's folder; if
    // /proc/self/exe cannot be read, the bare name, which posix_spawn resolves from the current
    // directory.
    return (error ? std::filesystem::path(MetafileHelperName) : self.parent_path() / MetafileHelperName).string();
}

void OverrideMetafileHelper(const std::string& path, std::chrono::milliseconds timeLimit)
{
    Override& override = TheOverride();
    const std::lock_guard<std::mutex> lock(override.mutex);
    override.path = path;
    // Clearing the path also restores the default time limit.
    override.timeLimit = path.empty() ? MetafileHelperTimeLimit : timeLimit;
}

void DrawInMetafileHelper(platform::Bitmap& bitmap, MetafileKind kind, const std::uint8_t* data, std::size_t size)
{
    const char* kindName = KindName(kind, data, size);
    std::chrono::milliseconds timeLimit;
    {
        Override& override = TheOverride();
        const std::lock_guard<std::mutex> lock(override.mutex);
        timeLimit = override.timeLimit;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kindName +
                                        ": нет канала к вспомогательной программе метафайлов: " + std::strerror(errno));
    Descriptor ours(ends[0]), theirs(ends[1]);
    Helper helper(MetafileHelperPath(), theirs.Get(), kindName);
    // The parent's copy of the child's end is closed so that the helper's exit shows here as end
    // of stream, instead of reads waiting until the deadline.
    theirs.Close();

    const Clock::time_point deadline = Clock::now() + timeLimit;
    char answer = 0;
    std::string message;
    try {
        const std::uint8_t request = std::uint8_t(kind);
        // If the helper stops reading partway, sending stops and its answer is still read; the
        // write half is shut only after a complete request, which tells the helper the data have
        // ended.
        if (SendAll(ours.Get(), &request, 1, deadline) && SendAll(ours.Get(), data, size, deadline))
            ::shutdown(ours.Get(), SHUT_WR);
        std::uint8_t first = 0;
        if (ReceiveAll(ours.Get(), &first, 1, deadline) == 1)
            answer = char(first);
        // A cut answer or an unknown first byte leaves answer as something other than a picture,
        // which ends in the status-based message below.
        if (answer == MetafileAnswerPicture) {
            if (!ReceivePicture(ours.Get(), bitmap, kindName, deadline))
                answer = 0;
        } else if (answer == MetafileAnswerError) {
            char chunk[512];
            std::size_t n;
            // The error text is read until end of stream or until 4096 bytes are collected, so it
            // runs at most one 512-byte chunk beyond that.
            while (message.size() < 4096 &&
                   (n = ReceiveAll(ours.Get(), reinterpret_cast<std::uint8_t*>(chunk), sizeof chunk, deadline)) > 0)
                message.append(chunk, n);
        }
    } catch (const TimedOut&) {
        char seconds[32];
        // A 5000 ms limit is reported as 5.0 seconds.
        std::snprintf(seconds, sizeof seconds, "%.1f", double(timeLimit.count()) / 1000);
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kindName + ": рисование заняло больше " +
                                        seconds + " с");
    }
    // Our end is closed before waiting, so a helper still writing sees its peer gone; Wait kills
    // it if the deadline has passed.
    ours.Close();
    const int status = helper.Wait(deadline);
    // The helper's own error text wins; otherwise the message gives the signal or exit code from
    // the wait status.
    if (answer == MetafileAnswerError && !message.empty())
        throw platform::EInvalidGraphic(message);
    if (answer != MetafileAnswerPicture || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kindName + ": " + Ending(status));
}

}  // namespace albumforge
