#pragma once
// Named files read and written with care: only regular files are opened (a FIFO or a device is
// refused, never waited on or replaced), and a file is replaced by writing a new one beside it and
// renaming it over the old one, so that a failed write leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Error codes of the functions below: 0 for success, an errno value, or one of these.
constexpr int FileNotRegular = -1;  // the name is taken by a folder, FIFO, device or socket
constexpr int FileTooLarge = -2;    // longer than the reader's limit

// The reason of an error code as the program states it, untranslated and in lower case, to follow
// a colon: "it is not a regular file", "access is denied" ...; the system's text for an errno value
// the program has no words of its own for. Callers translate it as a message key.
std::string FileErrorText(int error);
// FileErrorText translated: the reason as the user reads it, in the program's language.
std::string ErrorReason(int error);

// "Cannot read file "<path>": <reason>" for an error code, translated whole as the message keys.
std::string ReadFailureText(const std::string& path, int error);

// The path in double quotes, as messages name a file.
std::string Quoted(const std::string& path);

// What lies at a path, without following a final symbolic link. Failed: the path cannot be looked
// at (error holds the errno value).
enum class PathKind { Missing, Regular, Link, Directory, Other, Failed };
PathKind KindOfPath(const std::string& path, int& error);
// Whether a new file may take the name of what lies there: only a regular file or a link is
// replaced, and as a name (a link is never written through); a folder, a FIFO or a device stays.
inline bool ReplaceableAsName(PathKind kind) { return kind == PathKind::Regular || kind == PathKind::Link; }

// Opens path for reading when it is a regular file (links followed); a FIFO is looked at without
// waiting for a writer. Returns the descriptor (close it), or -1 with error set.
int OpenRegularFile(const std::string& path, int& error);

// The whole content of the regular file path, at most maxSize bytes; 0 or an error code.
int ReadRegularFile(const std::string& path, std::string& data, std::uint64_t maxSize);
int ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& data, std::uint64_t maxSize);
// The same for readers whose failures are errors: raises EFileError ("Cannot read file "path": reason").
void ReadWholeFile(const std::string& path, std::string& data, std::uint64_t maxSize);
void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data, std::uint64_t maxSize);

// A new content for path, written beside it and renamed over it by Commit. A link is followed, so
// the file it names is replaced and the link stays; an existing file's permissions are kept, a new
// file gets the usual ones (0666 less the umask). Without Commit nothing of path changes.
class FileReplacement {
public:
    explicit FileReplacement(std::string path);
    ~FileReplacement();  // removes the new file unless it was committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // 0, or the error: path names something other than a regular file, or the folder takes no
    // new file.
    int Open();
    // Appends size bytes; false once any write failed (the error is kept for Commit).
    bool Write(const void* data, std::size_t size);
    // Flushes the new file to the disk and renames it over path; 0 or the first error met.
    int Commit();

private:
    void Discard();

    std::string path_;
    std::string target_;     // path with its links resolved
    std::string temporary_;  // the new file, empty when there is none
    int fd_ = -1;
    int error_ = 0;
};

// Replaces path by size bytes of data through a FileReplacement; 0 or an error code.
int ReplaceFile(const std::string& path, const void* data, std::size_t size);

// The user's configuration folder by the XDG rule: $XDG_CONFIG_HOME, else $HOME/.config, else the
// home folder of the user's passwd entry + "/.config". Relative values are ignored, so the current
// directory is never taken; empty when there is no absolute folder at all.
std::string UserConfigFolder();

}  // namespace platform
