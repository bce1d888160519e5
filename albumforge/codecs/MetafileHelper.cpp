/*
 * Draws a metafile in a separate helper process and turns every outcome into a bitmap or
 * platform::EInvalidGraphic. DrawInMetafileHelper creates a Unix socket pair and spawns Helper
 * with one end as the child's standard input and output. It sends the kind byte and the metafile,
 * half-closes the socket, then reads a one-byte answer followed by either a picture
 * (ReceivePicture) or error text. Sending, receiving and the final Wait all share one deadline,
 * and WaitFor also stops the drawing when its decode is dropped. Override holds the helper path
 * and time limit; tests replace them through OverrideMetafileHelper.
 */
#include "albumforge/codecs/MetafileHelper.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "albumforge/codecs/MetafileDrawing.h"
#include "albumforge/common/DecodeDrop.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/FileDescriptor.h"
#include "platform/Process.h"

namespace albumforge {
namespace {

using Clock = std::chrono::steady_clock;

// An empty path means the helper beside the running program. Both fields are read and written only
// under the mutex, so OverrideMetafileHelper may run while drawings are in flight.
struct Override {
    std::mutex mutex;
    std::string path;
    std::chrono::milliseconds timeLimit = MetafileHelperTimeLimit;
};

// A function-local static is built on first use, so its construction does not depend on the
// initialisation order of other translation units.
Override& TheOverride()
{
    static Override value;
    return value;
}

// Used only for messages; for Any it sniffs the EMF signature and otherwise says WMF, the same
// choice DrawMetafile makes.
const char* KindName(MetafileKind kind, const std::uint8_t* data, std::size_t size)
{
    return kind == MetafileKind::Emf || (kind == MetafileKind::Any && IsEmf(data, size)) ? "EMF" : "WMF";
}

// What the helper's environment keeps of ours: the locale, where fontconfig finds its
// configuration and cache, the temporary folder and the sanitizers' options.
constexpr const char* KeptEnvironment[] = {
    "HOME",
    "LANG",
    "LANGUAGE",
    "LC_ALL",
    "LC_CTYPE",
    "LC_MESSAGES",
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "XDG_CACHE_HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_DIRS",
    "TMPDIR",
    "ASAN_OPTIONS",
    "LSAN_OPTIONS",
    "UBSAN_OPTIONS",
    "TSAN_OPTIONS",
};

// Only variables set in our environment are passed, each as NAME=value; unset ones are left out
// rather than passed empty.
std::vector<std::string> HelperEnvironment()
{
    std::vector<std::string> kept;
    for (const char* name : KeptEnvironment)
        if (const char* value = std::getenv(name))
            kept.push_back(std::string(name) + "=" + value);
    return kept;
}

// The helper, killed and reaped however the drawing ends. It gets the socket as its standard
// input and output, our standard error, nothing else of our descriptors and a minimal environment.
class Helper {
public:
    Helper(const std::string& path, int childEnd, const char* kind)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // dup2 clears close-on-exec on the copies, so descriptors 0 and 1 survive the exec even
        // though the socket pair was made with SOCK_CLOEXEC.
        posix_spawn_file_actions_adddup2(&actions, childEnd, 0);
        posix_spawn_file_actions_adddup2(&actions, childEnd, 1);
        // Closes every descriptor from 3 up in the child, including the original childEnd.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::vector<std::string> environment = HelperEnvironment();
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        const int error = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = -1;
            throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kind +
                                            ": не запускается вспомогательная программа метафайлов " + path + ": " +
                                            std::strerror(error));
        }
    }
    // Runs when an exception leaves DrawInMetafileHelper. The kill is followed by a blocking reap,
    // so no child is left running or unreaped.
    ~Helper()
    {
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
            // While the deadline is ahead, WNOHANG polls about every 200 µs. Once the deadline is
            // min, the call blocks until the child is reaped. wait4 also fills usage_, which
            // OutOfTime reads.
            const pid_t ended = ::wait4(pid_, &status, Clock::now() < deadline ? WNOHANG : 0, &usage_);
            if (ended == pid_ || (ended < 0 && errno != EINTR))
                break;
            if (ended == 0)
                ::usleep(200);
            // A drop kills the helper without setting killedLate_. Resetting the deadline to min
            // makes the next wait4 block, so the kill is sent only once.
            if (Clock::now() >= deadline || DecodeDropped()) {
                killedLate_ = Clock::now() >= deadline;
                ::kill(pid_, SIGKILL);
                deadline = Clock::time_point::min();
            }
        }
        pid_ = -1;
        return status;
    }
    // Whether it ended by a time bound: our deadline, or its own CPU limit.
    bool OutOfTime(int status, std::chrono::milliseconds timeLimit) const
    {
        if (!WIFSIGNALED(status))
            return false;
        // Its own hard CPU limit kills it with SIGKILL, after it used that much CPU time.
        const auto cpu = std::chrono::seconds(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec);
        // With the default 20000 ms the bound is 20 s. The helper's CPU limits (21 s soft, 22 s
        // hard) lie above it, so a hard-limit SIGKILL counts. A 500 ms test limit rounds down to 0
        // s, so any SIGKILL counts.
        const auto bound =
            std::chrono::duration_cast<std::chrono::seconds>(std::min(timeLimit, MetafileHelperTimeLimit));
        return killedLate_ || WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpu >= bound);
    }

private:
    pid_t pid_ = -1;
    // Filled by wait4 with the child's user and system CPU time.
    rusage usage_{};
    // Set only when Wait killed the helper because the deadline passed.
    bool killedLate_ = false;
};

// Thrown by WaitFor; DrawInMetafileHelper turns each into EInvalidGraphic.
class TimedOut {};
class Dropped {};

// How often a drawing in flight looks whether its run dropped it.
constexpr int DropCheckMilliseconds = 20;
// The answer's rows are taken in blocks of about this size as they arrive.
constexpr std::size_t RowBlockBytes = std::size_t(4) << 20;

// Waits for the socket to be ready for events, at most until the deadline.
void WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // duration_cast truncates, so up to a millisecond may remain when left is 0; adding 1
        // below rounds the poll up over that remainder.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            throw TimedOut();
        if (DecodeDropped())
            throw Dropped();
        pollfd p{fd, events, 0};
        // Each poll waits at most 20 ms, so a dropped decode is noticed within about that time.
        const int ready = ::poll(&p, 1, int(std::min<long long>(left + 1, DropCheckMilliseconds)));
        if (ready > 0)
            return;
        // A poll failure other than EINTR ends the wait as if time had run out.
        if (ready < 0 && errno != EINTR)
            throw TimedOut();
    }
}

// False when the helper has stopped reading (it ended or is ending).
bool SendAll(int fd, const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        WaitFor(fd, POLLOUT, deadline);
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of a SIGPIPE to this process.
        // MSG_DONTWAIT keeps send from blocking past the deadline.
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
        // A return of 0 is the end of the stream; so is any error other than EINTR or EAGAIN.
        const ssize_t n = ::recv(fd, data + got, size - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

// The answer's picture read into the bitmap; false when the stream ends before it is whole. Its
// size is checked before anything is allocated, and its rows are kept as they arrive: a helper
// that claims a large picture and sends less costs only what it sent.
bool ReceivePicture(int fd, platform::Bitmap& bitmap, const char* kind, Clock::time_point deadline)
{
    std::uint8_t size[8];
    if (ReceiveAll(fd, size, sizeof size, deadline) != sizeof size)
        return false;
    const std::uint32_t width = platform::GetLe32(size), height = platform::GetLe32(size + 4);
    const auto tooLarge = [&] {
        return platform::EInvalidGraphic(std::string("Неверный метафайл ") + kind + ": изображение слишком велико");
    };
    // Each side is bounded before the product is checked, so the int conversions below cannot
    // overflow.
    if (width > std::uint32_t(platform::MaxBitmapSide) || height > std::uint32_t(platform::MaxBitmapSide))
        throw tooLarge();
    try {
        platform::CheckedImageBytes(int(width), int(height), platform::PixelFormat::Bits24);
    } catch (const platform::Exception&) {
        throw tooLarge();
    }
    const std::size_t rowBytes = std::size_t(width) * 3;
    // Example: width 1000 gives 3000-byte rows and 4194304 / 3000 = 1398 rows per block. Width 0
    // gives zero-byte blocks; the max avoids dividing by zero.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, RowBlockBytes / std::max<std::size_t>(rowBytes, 1));
    std::vector<std::vector<std::uint8_t>> blocks;
    for (std::size_t y = 0; y < height; y += rowsPerBlock) {
        std::vector<std::uint8_t>& block =
            blocks.emplace_back(std::min<std::size_t>(rowsPerBlock, height - y) * rowBytes);
        if (ReceiveAll(fd, block.data(), block.size(), deadline) != block.size())
            return false;
    }
    // The bitmap is allocated only after every row has arrived.
    platform::Bitmap picture(int(width), int(height), platform::PixelFormat::Bits24);
    int y = 0;
    for (std::vector<std::uint8_t>& block : blocks) {
        for (std::size_t at = 0; at < block.size(); at += rowBytes)
            std::memcpy(picture.ScanLine(y++), block.data() + at, rowBytes);
        std::vector<std::uint8_t>().swap(block);  // what is copied is freed at once
    }
    // The caller's bitmap is replaced only on success; a failed answer leaves it as it was.
    bitmap = std::move(picture);
    return true;
}

platform::EInvalidGraphic TooSlow(const char* kind, std::chrono::milliseconds timeLimit)
{
    char seconds[32];
    // Example: 20000 ms prints as "20.0".
    std::snprintf(seconds, sizeof seconds, "%.1f", double(timeLimit.count()) / 1000);
    return platform::EInvalidGraphic(std::string("Неверный метафайл ") + kind + ": рисование заняло больше " + seconds +
                                     " с");
}

std::string Ending(int status)
{
    if (WIFSIGNALED(status)) {
        // sigdescr_np returns null for a number it has no description for.
        const char* name = ::sigdescr_np(WTERMSIG(status));
        return "библиотека метафайлов аварийно завершилась на нём (" + std::string(name ? name : "неизвестный сигнал") +
               ", сигнал " + std::to_string(WTERMSIG(status)) + ")";
    }
    // Also reached with code 0 when the helper exited cleanly but sent no picture.
    return "вспомогательная программа метафайлов завершилась с кодом " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string MetafileHelperBeside(const std::string& program)
{
    // Example: "/opt/a/bin/albumforge" becomes "/opt/a/bin/AlbumforgeMetafile"; slash + 1 keeps
    // the separator.
    const std::size_t slash = program.rfind('/');
    // Never a bare name: that would run whatever the current folder holds under it.
    if (program.empty() || program[0] != '/' || slash == std::string::npos)
        throw platform::Exception(std::string("Не найдена вспомогательная программа метафайлов ") + MetafileHelperName +
                                  ": не известна папка программы");
    return program.substr(0, slash + 1) + MetafileHelperName;
}

std::string MetafileHelperPath()
{
    {
        Override& override = TheOverride();
        // The lock is released before the executable path is looked up.
        const std::lock_guard<std::mutex> lock(override.mutex);
        if (!override.path.empty())
            return override.path;
    }
    if (QCoreApplication::instance())
        return MetafileHelperBeside(QCoreApplication::applicationFilePath().toStdString());
    return MetafileHelperBeside(platform::ProgramFileName());
}

void OverrideMetafileHelper(const std::string& path, std::chrono::milliseconds timeLimit)
{
    Override& override = TheOverride();
    const std::lock_guard<std::mutex> lock(override.mutex);
    override.path = path;
    // An empty path restores the default time limit whatever timeLimit is given.
    override.timeLimit = path.empty() ? MetafileHelperTimeLimit : timeLimit;
}

void DrawInMetafileHelper(platform::Bitmap& bitmap, MetafileKind kind, const std::uint8_t* data, std::size_t size)
{
    const char* kindName = KindName(kind, data, size);
    std::chrono::milliseconds timeLimit;
    {
        Override& override = TheOverride();
        const std::lock_guard<std::mutex> lock(override.mutex);
        // Copied once, so an override made during this drawing does not change its bound.
        timeLimit = override.timeLimit;
    }
    int ends[2];
    // SOCK_CLOEXEC keeps other processes the program spawns from inheriting either end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kindName +
                                        ": нет канала к вспомогательной программе метафайлов: " + std::strerror(errno));
    platform::FileDescriptor ours(ends[0]), theirs(ends[1]);
    std::string path;
    try {
        path = MetafileHelperPath();
    } catch (const platform::Exception& e) {
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kindName + ": " + e.what());
    }
    Helper helper(path, theirs.Get(), kindName);
    // Our copy of the child's end must be closed, or the stream would stay open after the helper
    // ends and reads would wait until the deadline.
    theirs.Close();

    // The deadline starts after the spawn and covers sending, receiving and the final wait.
    const Clock::time_point deadline = Clock::now() + timeLimit;
    char answer = 0;
    std::string message;
    // A too-large picture's EInvalidGraphic from ReceivePicture passes through here; Helper's
    // destructor then kills and reaps the child.
    try {
        const std::uint8_t request = std::uint8_t(kind);
        // The shutdown gives the helper the end of stream its read loop waits for. If sending
        // fails, the answer is still read, since the helper may already have written an error.
        if (SendAll(ours.Get(), &request, 1, deadline) && SendAll(ours.Get(), data, size, deadline))
            ::shutdown(ours.Get(), SHUT_WR);
        std::uint8_t first = 0;
        if (ReceiveAll(ours.Get(), &first, 1, deadline) == 1)
            answer = char(first);
        if (answer == MetafileAnswerPicture) {
            if (!ReceivePicture(ours.Get(), bitmap, kindName, deadline))
                answer = 0;
        } else if (answer == MetafileAnswerError) {
            char chunk[512];
            std::size_t n;
            // Reading stops once 4096 bytes are held; the last chunk can carry the message up to
            // 511 bytes past that.
            while (message.size() < 4096 &&
                   (n = ReceiveAll(ours.Get(), reinterpret_cast<std::uint8_t*>(chunk), sizeof chunk, deadline)) > 0)
                message.append(chunk, n);
        }
    } catch (const TimedOut&) {
        throw TooSlow(kindName, timeLimit);
    } catch (const Dropped&) {
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kindName + ": рисование прервано");
    }
    // Closing our end first keeps a helper still writing rows from blocking until the deadline.
    ours.Close();
    const int status = helper.Wait(deadline);
    // The time check comes first, so a helper killed by the bound reports a slow drawing even if
    // it sent part of an error.
    if (helper.OutOfTime(status, timeLimit))
        throw TooSlow(kindName, timeLimit);
    if (answer == MetafileAnswerError && !message.empty())
        throw platform::EInvalidGraphic(message);
    // A complete picture still needs the helper to have exited with code 0.
    if (answer != MetafileAnswerPicture || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw platform::EInvalidGraphic(std::string("Неверный метафайл ") + kindName + ": " + Ending(status));
}

}  // namespace albumforge
