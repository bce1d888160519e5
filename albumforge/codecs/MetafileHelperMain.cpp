// AlbumforgeMetafile: draws one metafile for the program in a process of its own (see
// MetafileHelper.h for the request and the answer), so that a fault of the libraries ends only
// this process.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "albumforge/codecs/MetafileDrawing.h"
#include "albumforge/codecs/MetafileHelper.h"
#include "platform/ByteOrder.h"
#include "platform/FileDescriptor.h"

namespace {

using platform::WriteAll;

// The sanitizers reserve terabytes of address space for their shadow memory: under them the
// helper runs without a bound on its address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

void Limit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

}  // namespace

int main()
{
    // A library that allocates without bound gets an error, not the machine's memory; a fault
    // leaves no core file.
    if (!Sanitized)
        Limit(RLIMIT_AS, albumforge::MetafileHelperMemory);
    Limit(RLIMIT_CORE, 0);
    // Past the soft CPU limit SIGXCPU ends it, which the caller reads as a drawing too slow; the
    // hard limit a second later is for a library that catches the signal.
    const rlim_t cpu = rlim_t(albumforge::MetafileHelperTimeLimit.count() / 1000 + 1);
    const rlimit cpuLimit{cpu, cpu + 1};
    setrlimit(RLIMIT_CPU, &cpuLimit);
    // The answer goes out on the original standard output. What the libraries print (some print
    // a warning for every record of a file) is theirs: it goes nowhere, not to the program's
    // standard error.
    const int out = dup(1);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        dup2(nowhere, 1);
        if (!Sanitized)  // a sanitizer's report is the test run's to see
            dup2(nowhere, 2);
        close(nowhere);
    }

    std::vector<std::uint8_t> request;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        request.insert(request.end(), chunk, chunk + n);
    }
    if (out < 0 || request.empty())
        _exit(2);

    const auto kind = albumforge::MetafileKind(request[0]);
    const std::uint8_t* data = request.data() + 1;
    const std::size_t size = request.size() - 1;
    platform::Bitmap bitmap;
    std::string error;
    try {
        if (kind == albumforge::MetafileKind::Emf)
            albumforge::DrawEmf(bitmap, data, size);
        else if (kind == albumforge::MetafileKind::Wmf)
            albumforge::DrawWmf(bitmap, data, size);
        else
            albumforge::DrawMetafile(bitmap, data, size);
    } catch (const std::bad_alloc&) {
        error = std::string("Неверный метафайл ") + (albumforge::IsEmf(data, size) ? "EMF" : "WMF") +
                ": недостаточно памяти, чтобы его нарисовать";
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) {
        const char answer = albumforge::MetafileAnswerError;
        _exit(WriteAll(out, &answer, 1) == 0 && WriteAll(out, error.data(), error.size()) == 0 ? 0 : 3);
    }
    std::uint8_t header[9];
    header[0] = std::uint8_t(albumforge::MetafileAnswerPicture);
    platform::PutLe32(header + 1, std::uint32_t(bitmap.Width()));
    platform::PutLe32(header + 5, std::uint32_t(bitmap.Height()));
    bool written = WriteAll(out, header, sizeof header) == 0;
    const std::size_t rowBytes = std::size_t(bitmap.Width()) * 3;
    for (int y = 0; y < bitmap.Height() && written; ++y)
        written = WriteAll(out, bitmap.ScanLine(y), rowBytes) == 0;
    _exit(written ? 0 : 3);
}
