// The build run's scan of an fb2 book (prepare, count, find each illustration, decode its Base64)
// beside reading the same book from its file, in one binary: "x_read" is the scan's time as a
// multiple of the read, a ratio that holds on a noisy machine and that stays flat as the book grows
// when the scan is linear.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "albumforge/collection/Base64.h"
#include "albumforge/collection/Fb2Book.h"
#include "support/Fb2Books.h"

namespace {

using Clock = std::chrono::steady_clock;

// A book of count small illustrations (about 116 bytes of book each, as in a book of 16384
// illustrations in 1.9 MB), written once into a temporary file.
class BookFile {
public:
    explicit BookFile(int count)
    {
        std::vector<testsupport::Illustration> illustrations;
        for (int i = 0; i < count; ++i)
            illustrations.push_back({"img_" + std::to_string(i), std::string(48, char(i)), "image/png"});
        const std::string book = testsupport::BookOf(illustrations, "\n", 76);
        std::string pattern = (std::filesystem::temp_directory_path() / "fb2-bench-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary).write(book.data(), std::streamsize(book.size()));
        size_ = book.size();
    }
    ~BookFile() { std::filesystem::remove(path_); }
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;

    const std::string& Path() const { return path_; }
    std::size_t Size() const { return size_; }

private:
    std::string path_;
    std::size_t size_ = 0;
};

const BookFile& Book(int count)
{
    static std::map<int, std::unique_ptr<BookFile>> books;
    auto& book = books[count];
    if (!book)
        book = std::make_unique<BookFile>(count);
    return *book;
}

// Seconds of one read of the book's file: the best of several runs.
double ReadSeconds(const BookFile& book)
{
    double best = 1e9;
    for (int run = 0; run < 15; ++run) {
        const auto start = Clock::now();
        std::string text = albumforge::ReadFb2Book(book.Path());
        benchmark::DoNotOptimize(text.data());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// What the build run does with the book between reading it and loading each picture.
int ScanBook(std::string text)
{
    albumforge::PrepareFb2Text(text);
    const int count = albumforge::CountOccurrences(text, "</binary>");
    albumforge::Fb2Scanner scan(text);
    const int steps = scan.StepsLeft(count);
    int handled = 0;
    std::string bytes;
    while (scan.HasBinary() && handled < count) {
        const std::string id = scan.NextBinaryId();
        benchmark::DoNotOptimize(id.data());
        albumforge::DecodeBase64(scan.NextBinaryContent(), bytes);
        benchmark::DoNotOptimize(bytes.data());
        ++handled;
    }
    return handled + steps;
}

void BM_ReadBook(benchmark::State& state)
{
    const BookFile& book = Book(int(state.range(0)));
    for (auto _ : state) {
        std::string text = albumforge::ReadFb2Book(book.Path());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(book.Size()));
}
BENCHMARK(BM_ReadBook)->Arg(16384)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_ScanBook(benchmark::State& state)
{
    const BookFile& book = Book(int(state.range(0)));
    const std::string text = albumforge::ReadFb2Book(book.Path());
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ScanBook(text));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(book.Size()));
    state.counters["x_read"] = seconds / double(state.iterations()) / ReadSeconds(book);
}
BENCHMARK(BM_ScanBook)->Arg(16384)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
