/*
 * Reads, inspects and replaces named files through POSIX calls, returning errno values or the two
 * negative program codes, with only ReadWholeFile raising. Both readers go through OpenRegularFile
 * and then grow a buffer until read reports the end. FileReplacement is used in the order Open,
 * any number of Write calls, then Commit. Open makes a hidden temporary beside the resolved
 * target, Write keeps the first error, and Commit syncs, closes and renames, while Discard removes
 * the temporary on failure or destruction. FileErrorText gives message keys that ErrorReason and
 * ReadFailureText translate, and UserConfigFolder finds the XDG folder from the environment or the
 * passwd entry.
 */
#include "platform/Files.h"

#include "platform/Exception.h"
#include "platform/FileDescriptor.h"
#include "platform/Translation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace platform {

namespace {

// Reads into any byte container of char-sized elements.
template <typename Container>
int ReadAll(const std::string& path, Container& data, std::uint64_t maxSize)
{
    data.clear();
    int error = 0;
    // The owning wrapper closes the descriptor on every return, also when resize throws.
    const FileDescriptor file(OpenRegularFile(path, error));
    const int fd = file.Get();
    if (fd < 0)
        return error;
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return errno;
    if (static_cast<std::uint64_t>(info.st_size) > maxSize)
        return FileTooLarge;
    // Read to the end, not to the size seen: a file that grows past the limit meanwhile is refused.
    // One byte more than the size seen shows the end without a second pass.
    data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(maxSize, static_cast<std::uint64_t>(info.st_size))) +
                1);
    std::size_t done = 0;
    for (;;) {
        // A full buffer holding more than maxSize bytes means the file is too large; otherwise it
        // doubles, capped at maxSize + 1. Example with maxSize 10 and a stat size of 4: the buffer
        // starts at 5, grows to 10 and then to 11, and an 11th byte read is refused.
        if (done == data.size()) {
            if (done > maxSize) {
                data.clear();
                return FileTooLarge;
            }
            data.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(maxSize + 1, 2 * static_cast<std::uint64_t>(done))));
        }
        const ssize_t got = read(fd, reinterpret_cast<char*>(data.data()) + done, data.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int readError = errno;
            data.clear();
            return readError;
        }
        // A read of 0 bytes is the end of the file.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    // Drops the unused tail of the buffer.
    data.resize(done);
    return 0;
}

// Null is an unset variable; a relative value is refused as well.
bool IsAbsolute(const char* folder) { return folder != nullptr && folder[0] == '/'; }

}  // namespace

std::string FileErrorText(int error)
{
    switch (error) {
    case FileNotRegular:
        return "it is not a regular file";
    case FileTooLarge:
        return "the file is too large";
    case EACCES:
    case EPERM:
        return "access is denied";
    case ENOENT:
        return "the file or folder does not exist";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "it is a folder";
    case EROFS:
        return "the file system is read-only";
    case ENOSPC:
    case EDQUOT:
        return "there is no room left on the disk";
    case EFBIG:
        return "the file is larger than the system allows";
    case ENAMETOOLONG:
        return "the name is too long";
    case ELOOP:
        return "the path holds too many links";
    case EIO:
        return "the disk reports an input or output error";
    case EEXIST:
        return "a file of that name exists already";
    case ENOTEMPTY:
        return "the folder is not empty";
    case EBUSY:
        return "the file or device is busy";
    case ETXTBSY:
        return "the file is a running program";
    case EMFILE:
    case ENFILE:
        return "too many files are open";
    case ENOMEM:
        return "there is not enough memory";
    case EXDEV:
        return "the file cannot be moved to another file system";
    case EMLINK:
        return "the folder holds too many links";
    case ENXIO:
    case ENODEV:
        return "there is no such device";
    case EAGAIN:
        return "the file is busy for now, try again";
    case EINTR:
        return "the operation was interrupted";
    case EINVAL:
        return "the file system does not take this name or operation";
    case EOPNOTSUPP:
        return "the file system does not support the operation";
    case EPIPE:
        return "the receiving side has closed";
    case ESTALE:
        return "the network file is no longer available";
    case ETIMEDOUT:
        return "the disk or network did not answer in time";
    case EOVERFLOW:
        return "the file is too large for the program";
    case EBADF:
        return "the file is not open";
    default:
        // Codes without words of their own take the system's text for the errno value.
        return std::strerror(error);
    }
}

std::string ErrorReason(int error) { return Translate(FileErrorText(error)); }

std::string ReadFailureText(const std::string& path, int error)
{
    return TranslateFilled("Cannot read file \"%s\": %s", {path, ErrorReason(error)});
}

int OpenRegularFile(const std::string& path, int& error)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is then checked on
    // what was opened, not on the name, which might change in between.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = FileNotRegular;
        close(fd);
        return -1;
    }
    // Blocking mode is restored for the reads that follow; if fcntl fails the descriptor stays
    // non-blocking, and this is not reported.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    error = 0;
    return fd;
}

int ReadRegularFile(const std::string& path, std::string& data, std::uint64_t maxSize)
{
    return ReadAll(path, data, maxSize);
}

int ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& data, std::uint64_t maxSize)
{
    return ReadAll(path, data, maxSize);
}

namespace {

template <typename Buffer>
void ReadWholeOrRaise(const std::string& path, Buffer& data, std::uint64_t maxSize)
{
    const int error = ReadAll(path, data, maxSize);
    if (error != 0)
        throw EFileError(ReadFailureText(path, error));
}

}  // namespace

void ReadWholeFile(const std::string& path, std::string& data, std::uint64_t maxSize)
{
    ReadWholeOrRaise(path, data, maxSize);
}

void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data, std::uint64_t maxSize)
{
    ReadWholeOrRaise(path, data, maxSize);
}

FileReplacement::FileReplacement(std::string path)
    : path_(std::move(path))
{}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard()
{
    // Repeated calls do nothing more: the descriptor and the temporary name are both cleared.
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

PathKind KindOfPath(const std::string& path, int& error)
{
    struct stat st {};
    error = 0;
    // lstat, so that a final link is reported as Link and not as what it names.
    if (lstat(path.c_str(), &st) != 0) {
        error = errno;
        return error == ENOENT ? PathKind::Missing : PathKind::Failed;
    }
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISLNK(st.st_mode))
        return PathKind::Link;
    return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::Other;
}

int FileReplacement::Open()
{
    Discard();
    error_ = 0;
    // An empty path gives ENOENT before anything is looked at.
    if (path_.empty())
        return error_ = ENOENT;
    namespace fs = std::filesystem;
    target_ = path_;
    struct stat link {};
    // Only a link at the final name is resolved; if weakly_canonical fails, the target stays the
    // path as given.
    if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code ignored;
        const fs::path resolved = fs::weakly_canonical(path_, ignored);
        if (!ignored)
            target_ = resolved.string();
    }
    struct stat info {};
    const bool exists = stat(target_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode))
        return error_ = FileNotRegular;
    // Any failure other than a missing file stops here; a missing file is created new.
    if (!exists && errno != ENOENT)
        return error_ = errno;

    const fs::path target(target_);
    // A bare name has no parent path, so the temporary goes in the current folder.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const std::string base = target.filename().string();
    // Shared by every FileReplacement in the process; with the pid and a clock tick it yields
    // names such as ".notes.txt.4242-0-31337.new" in the target's folder.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        const std::string name = folder + "/." + base + "." + std::to_string(getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(tick % 100000) + ".new";
        // O_EXCL refuses a name already taken, even by a link, so a collision tries the next name;
        // after 100 collisions Open gives EEXIST.
        fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            break;
        }
        if (errno != EEXIST)
            return error_ = errno;
    }
    if (fd_ < 0)
        return error_ = EEXIST;
    // Only the permission bits of the old file are copied; a new file keeps what open gave it.
    if (exists && fchmod(fd_, info.st_mode & 07777) != 0) {
        error_ = errno;
        Discard();
        return error_;
    }
    return 0;
}

bool FileReplacement::Write(const void* data, std::size_t size)
{
    // Writing without a successful Open records EBADF, which Commit then returns.
    if (fd_ < 0 && error_ == 0)
        error_ = EBADF;
    if (error_ != 0)
        return false;
    // A failed write is kept in error_, so every later Write returns false without writing.
    error_ = WriteAll(fd_, data, size);
    return error_ == 0;
}

int FileReplacement::Commit()
{
    if (fd_ < 0 && error_ == 0)
        error_ = EBADF;
    // The content reaches the disk before the rename makes it the file.
    if (error_ == 0 && fsync(fd_) != 0)
        error_ = errno;
    // The descriptor is forgotten even when close fails, so Discard does not close it again.
    if (fd_ >= 0 && close(fd_) != 0 && error_ == 0)
        error_ = errno;
    fd_ = -1;
    // Renamed only when every earlier step succeeded; the temporary lies in the target's folder,
    // so both names are on one file system.
    if (error_ == 0 && rename(temporary_.c_str(), target_.c_str()) != 0)
        error_ = errno;
    if (error_ == 0)
        temporary_.clear();  // it is the file now
    // After a failure this unlinks the temporary and leaves the old file as it was; after success
    // temporary_ is empty and nothing is removed.
    Discard();
    return error_;
}

int ReplaceFile(const std::string& path, const void* data, std::size_t size)
{
    FileReplacement file(path);
    if (const int error = file.Open(); error != 0)
        return error;
    // A write error is not checked here because the object keeps it and Commit returns it.
    file.Write(data, size);
    return file.Commit();
}

std::string UserConfigFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config))
        return config;
    if (const char* home = std::getenv("HOME"); IsAbsolute(home))
        return std::string(home) + "/.config";
    // sysconf gives -1 when there is no limit, and 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer is too small, so it doubles up to 1 MiB (1 << 20 bytes); any other
    // failure leaves found null.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found != nullptr && IsAbsolute(found->pw_dir))
        return std::string(found->pw_dir) + "/.config";
    // No absolute folder was found anywhere.
    return {};
}

}  // namespace platform
