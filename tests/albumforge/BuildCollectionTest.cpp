// The build pipeline on its own: pictures of every kind decoded ahead on worker threads give what a
// serial run gives (the file byte for byte, the order of what the observer sees, errors and Cancel
// at the same points), decodes stay within their bounds, names that are no file name are refused
// and loading errors name their picture.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "albumforge/collection/BuildCollection.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/collection/DecodeAhead.h"
#include "albumforge/common/DecodeDrop.h"
#include "albumforge/codecs/MetafileHelper.h"
#include "platform/Exception.h"
#include "support/CollectionBytes.h"
#include "support/PictureFixtures.h"
#include "support/WholeFile.h"
#include "support/ScratchFolder.h"
#include "support/Tally.h"
#include "platform/Sanitizers.h"

namespace {

using albumforge::BuildOptions;
using albumforge::PageSource;
using testsupport::ScratchFolder;

// Everything the run shows, in order, as text; CancelPoint answers true at call number cancelAt.
class RecordingObserver : public albumforge::BuildObserver {
public:
    explicit RecordingObserver(int cancelAt = 0)
        : cancelAt_(cancelAt)
    {}
    void Started(int count) override { Log.push_back("started " + std::to_string(count)); }
    void ItemStarted(const std::string& name) override { Log.push_back("item " + name); }
    bool CancelPoint() override
    {
        const bool cancel = ++points_ == cancelAt_;
        Log.push_back(cancel ? "cancel" : "point");
        return cancel;
    }
    void Decoded(int width, int height) override
    {
        Log.push_back("decoded " + std::to_string(width) + "x" + std::to_string(height));
    }
    void ItemDone() override { Log.push_back("done"); }
    std::vector<std::string> Log;

private:
    int cancelAt_;
    int points_ = 0;
};

std::string GrowingJpeg(int w, int h)
{
    fixtures::JpegImage image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h * 3; ++i)
        image.pixels.push_back(std::uint8_t(i * 7));
    return fixtures::WriteJpeg(image);
}

std::string StripedPng(int w, int h)
{
    fixtures::PngImage image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h * 3; ++i)
        image.pixels.push_back(std::uint8_t((i / 3) % 5 * 60));
    return fixtures::WritePng(image);
}

// A list of every kind the run reads: BMP, JPEG (small and large enough to be scaled), PNG, GIF,
// EMF, WMF, a name no loader takes, and a page of an opened collection.
struct MixedList {
    explicit MixedList(const ScratchFolder& folder)
        : folder_(folder)
    {
        platform::Bitmap bmp(31, 17, platform::PixelFormat::Bits24);
        bmp.GetCanvas().BrushColor = platform::RgbColor(90, 160, 30);
        bmp.GetCanvas().FillRect({3, 3, 20, 12});
        bmp.SaveToFile(folder / "a.bmp");
        Add("a.bmp");
        Write("b.jpg", GrowingJpeg(1300, 900));
        Write("c.png", StripedPng(45, 70));
        const unsigned char gif[] = {'G',  'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0,    0,    0, 0xFF, 0xFF,
                                     0xFF, 0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3B};
        Write("d.gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif));
        Write("e.emf", fixtures::WriteEmfRectangle({0, 0, 1000, 800}, {0, 0, 37, 30}, {5, 5, 30, 25}, 0x0000FF));
        Write("f.wmf", fixtures::WriteWmfRectangle(40, 30, 96, 0, 0, {4, 4, 30, 20}, 0xFF0000));
        Write("g.txt", "not a picture");
        Write("h.jpg", GrowingJpeg(700, 1200));
        testsupport::WriteWholeFile(
            folder / "pages.bi8",
            testsupport::CollectionBytes(1, 1, {{"kept", testsupport::PackedBlock(3, 2, {0, 1, 2, 3, 2, 1})}}));
        Sources.push_back({"", 0, "kept page"});
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        testsupport::WriteWholeFile(folder_ / name, bytes);
        Add(name);
    }
    void Add(const std::string& name) { Sources.push_back({folder_ / name, -1, name.substr(0, name.find('.'))}); }
    // Replaces entry index by a picture that cannot be decoded.
    void Break(std::size_t index)
    {
        const std::string bytes = GrowingJpeg(64, 64);
        testsupport::WriteWholeFile(folder_ / "broken.jpg", bytes.substr(0, bytes.size() / 2));
        Sources[index] = {folder_ / "broken.jpg", -1, "broken"};
    }

    std::vector<PageSource> Sources;

private:
    const ScratchFolder& folder_;
};

struct RunResult {
    std::vector<std::string> log;
    std::string error;  // what() of the error that ended the run
    bool cancelled = false;
    std::string collection;  // the bytes of the .bi8, "" when there is none
    bool temporaryLeft = false;
};

RunResult Build(const ScratchFolder& folder, const std::vector<PageSource>& sources, int threads, int cancelAt,
                albumforge::Orientation orientation = albumforge::Orientation::Automatic)
{
    std::filesystem::remove(folder / "album.bi8");
    BuildOptions options;
    options.decodeThreads = threads;
    options.orientation = orientation;
    RecordingObserver observer(cancelAt);
    RunResult result;
    try {
        result.cancelled =
            albumforge::BuildListCollection(folder.Path(), "album", sources, folder / "pages.bi8", options, observer)
                .Cancelled;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    result.log = observer.Log;
    if (std::filesystem::exists(folder / "album.bi8"))
        result.collection = testsupport::ReadWholeFile(folder / "album.bi8");
    result.temporaryLeft = std::filesystem::exists(folder / "album.bi~");
    return result;
}

TEST(BuildPipeline, DecodingAheadOnThreadsGivesWhatTheSerialRunGives)
{
    ScratchFolder folder("pipeline");
    MixedList whole(folder);
    MixedList broken(folder);
    broken.Break(4);
    const struct {
        const char* what;
        const std::vector<PageSource>& sources;
        int cancelAt;
    } cases[] = {
        {"the whole list", whole.Sources, 0},
        {"an error in the middle", broken.Sources, 0},
        {"Cancel at the sixth picture", whole.Sources, 6},
        {"Cancel before an error", broken.Sources, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult serial = Build(folder, c.sources, 0, c.cancelAt);
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(threads);
            const RunResult parallel = Build(folder, c.sources, threads, c.cancelAt);
            EXPECT_EQ(parallel.log, serial.log);
            EXPECT_EQ(parallel.error, serial.error);
            EXPECT_EQ(parallel.cancelled, serial.cancelled);
            EXPECT_EQ(parallel.collection, serial.collection);
            EXPECT_FALSE(parallel.temporaryLeft);
        }
        EXPECT_FALSE(serial.temporaryLeft);
    }
    // The cases show what they claim.
    const RunResult made = Build(folder, whole.Sources, 0, 0);
    EXPECT_TRUE(made.error.empty()) << made.error;
    EXPECT_EQ(albumforge::CollectionReader::FromBytes(made.collection).EntryCount(), int(whole.Sources.size()));
    EXPECT_NE(Build(folder, broken.Sources, 0, 0).error.find("broken.jpg"), std::string::npos);
    EXPECT_TRUE(Build(folder, whole.Sources, 3, 6).cancelled);
}

TEST(BuildPipeline, ALoadingErrorNamesThePictureAndKeepsItsKind)
{
    ScratchFolder folder("pipeline");
    const std::string bytes = GrowingJpeg(40, 40);
    testsupport::WriteWholeFile(folder / "cut.jpg", bytes.substr(0, bytes.size() - 40));
    testsupport::WriteWholeFile(folder / "pipe.png", "");
    std::filesystem::remove(folder / "pipe.png");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    for (int threads : {0, 2}) {
        BuildOptions options;
        options.decodeThreads = threads;
        RecordingObserver observer;
        try {
            albumforge::BuildListCollection(folder.Path(), "album", {{folder / "cut.jpg", -1, "cut"}}, "", options,
                                            observer);
            ADD_FAILURE() << "a cut JPEG was built";
        } catch (const platform::EInvalidGraphic& e) {
            EXPECT_EQ(std::string(e.what()).rfind("\"" + folder / "cut.jpg" + "\": Неверный файл JPEG", 0), 0u)
                << e.what();
        }
        try {
            albumforge::BuildListCollection(folder.Path(), "album", {{folder / "pipe.png", -1, "pipe"}}, "", options,
                                            observer);
            ADD_FAILURE() << "a pipe was read";
        } catch (const platform::EFileError& e) {
            // The read error names its file already: once is enough.
            const std::string message = e.what();
            const std::size_t first = message.find(folder / "pipe.png");
            EXPECT_NE(first, std::string::npos) << message;
            EXPECT_EQ(message.find(folder / "pipe.png", first + 1), std::string::npos) << message;
        }
    }
}

TEST(BuildPipeline, ACollectionNameMustBeAFileNameOfTheFolder)
{
    ScratchFolder folder("pipeline");
    std::filesystem::create_directory(folder / "inner");
    platform::Bitmap(2, 2).SaveToFile(folder / "inner/a.bmp");
    const std::vector<PageSource> sources = {{folder / "inner/a.bmp", -1, "a"}};
    const std::string book = "<FictionBook><binary id=\"x.png\">AAAA</binary></FictionBook>";
    for (const std::string refused : {"../escaped", "a/b", "/abs", "", "   ", " \t ", ".", ".."}) {
        SCOPED_TRACE("\"" + refused + "\"");
        RecordingObserver observer;
        EXPECT_THROW(albumforge::BuildListCollection(folder / "inner/", refused, sources, "", {}, observer),
                     platform::Exception);
        EXPECT_THROW(albumforge::BuildFb2Collection(folder / "inner/", refused, book, true, {}, observer),
                     platform::Exception);
        EXPECT_TRUE(observer.Log.empty());
    }
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
        entries += entry.path().filename() != "a.bmp" && entry.path().filename() != "inner";
    EXPECT_EQ(entries, 0u) << "a refused name wrote something";
    for (const std::string taken : {"a.b", " album", "Альбом", "a b"}) {
        SCOPED_TRACE(taken);
        RecordingObserver observer;
        const auto outcome = albumforge::BuildListCollection(folder / "inner/", taken, sources, "", {}, observer);
        EXPECT_EQ(outcome.FinalPath, folder / "inner/" + taken + ".bi8");
        EXPECT_TRUE(std::filesystem::is_regular_file(outcome.FinalPath));
    }
}

// A loader that makes pictures of the sizes named, counting the decodes running at once. The first
// decodes are held until `together` of them run at once, so that as many run together as may; from
// then on decodes run free.
struct CountingLoader {
    explicit CountingLoader(int together)
        : together(together)
    {}
    void operator()(platform::Bitmap& bitmap, const std::string& size)
    {
        {
            std::unique_lock lock(mutex);
            mostRunning = std::max(mostRunning, ++running);
            released = released || running >= together;
            changed.notify_all();
            // Fewer running together than may: the check below fails rather than the test hanging.
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
            released = true;
        }
        const int side = std::stoi(size);
        bitmap = platform::Bitmap(side, side, platform::PixelFormat::Bits8);
        const std::lock_guard lock(mutex);
        --running;
    }
    const int together;
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int mostRunning = 0;
    bool released = false;
};

// The bytes of an 8-bit square of the side named, as a header would tell them.
std::optional<std::size_t> SquareBytes(const std::string& size)
{
    const std::size_t side = std::stoul(size);
    return (side + 3) / 4 * 4 * side;
}

std::optional<std::size_t> TinyPicture(const std::string&) { return 1; }

TEST(DecodeAhead, DecodesStayWithinTheirCountAndTheirBudget)
{
    // 8-bit squares: side 100 holds 10 000 bytes, side 2000 four million.
    const std::vector<std::string> sizes = {"100", "100", "100", "100", "2000", "100", "100", "100", "100", "100"};
    const struct {
        int threads;
        std::size_t budget;
        int mostRunning;  // at most, and reached
    } cases[] = {{1, 1 << 30, 1}, {3, 1 << 30, 3}, {8, 1 << 30, 8}, {8, 25000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threads);
        SCOPED_TRACE(c.budget);
        CountingLoader counting(c.mostRunning);
        albumforge::DecodeAhead decoded(
            sizes, [&](platform::Bitmap& b, const std::string& s) { counting(b, s); }, SquareBytes, c.threads,
            c.budget);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const platform::Bitmap bitmap = decoded.Take(i, {});
            EXPECT_EQ(bitmap.Width(), std::stoi(sizes[i]));
        }
        EXPECT_EQ(counting.mostRunning, c.mostRunning);
        // Held and in flight: within the budget, plus the one picture that is larger than it.
        EXPECT_LE(decoded.PeakHeldBytes(), std::max<std::size_t>(c.budget, 4000000) + 4000000);
        if (c.budget < 4000000) {
            EXPECT_LE(decoded.PeakHeldBytes(), 4000000u + 2 * 10000) << "nothing joins a picture over the budget";
        }
    }
}

TEST(DecodeAhead, AnErrorReachesTheRunAtItsPictureAndLaterDecodesAreDropped)
{
    // Two workers go ahead of the run by four pictures: until the run has taken the first two, the
    // sixth picture is the furthest one that may start before the error at the third is met.
    testsupport::Tally pastTheError;
    const std::vector<std::string> names = {"1", "2", "bad", "4", "5", "6", "7", "8"};
    albumforge::DecodeAhead decoded(
        names,
        [&](platform::Bitmap& bitmap, const std::string& name) {
            if (name == "7" || name == "8")
                pastTheError.Add();
            if (name == "bad")
                throw platform::EInvalidGraphic("bad picture");
            bitmap = platform::Bitmap(std::stoi(name), 1);
        },
        TinyPicture, 2, 1 << 30);
    EXPECT_EQ(decoded.Take(0, {}).Width(), 1);
    EXPECT_EQ(decoded.Take(1, {}).Width(), 2);
    EXPECT_THROW(decoded.Take(2, {}), platform::EInvalidGraphic);
    // Nothing is to come, so this waits its whole window: a worker that went on would start the
    // seventh picture at once, well within it.
    EXPECT_FALSE(pastTheError.AwaitAtLeast(1, std::chrono::milliseconds(150))) << "decodes went on after the error";
}

TEST(DecodeAhead, TheRunWaitingForAPictureIsCalledBackWhileItWaits)
{
    // The decode ends only once the run has been called back five times while waiting for it.
    testsupport::Tally calls;
    albumforge::DecodeAhead decoded(
        {"slow"},
        [&calls](platform::Bitmap& bitmap, const std::string&) {
            calls.AwaitAtLeast(5);
            bitmap = platform::Bitmap(5, 5);
        },
        TinyPicture, 1, 1 << 30);
    EXPECT_EQ(decoded
                  .Take(0,
                        [&] {
                            calls.Add();
                            return false;
                        })
                  .Width(),
              5);
    EXPECT_GE(calls.Count(), 5) << "a window waiting would not repaint";
}

}  // namespace

namespace {

// Pictures named by their side ("?" for a side of 1000 that no header tells), decoded as 8-bit
// squares; records what runs beside what. A decode is held until the run next waits, so that what
// starts ahead is still in flight while more start; one decoded alone is held over three of the
// run's waits, a window in which anything that joined it would start.
struct SizedLoader {
    std::mutex mutex;
    std::condition_variable changed;
    int runWaits = 0;  // the times the run was called back while waiting for a picture
    int running = 0;
    int bigOutstanding = 0;  // pictures of side 1000 started and not yet given back by the run
    int mostBigOutstanding = 0;
    int joinedAlone = 0;        // decodes that ran beside a picture of unknown size or over the budget
    bool aloneRunning = false;  // such a picture is in flight
    testsupport::Tally loads;

    static int Side(const std::string& name) { return name == "?" ? 1000 : std::stoi(name); }
    static bool Alone(const std::string& name, std::size_t budget)
    {
        return name == "?" || std::size_t(Side(name)) * Side(name) > budget;
    }
    void Load(platform::Bitmap& bitmap, const std::string& name, std::size_t budget)
    {
        const int side = Side(name);
        {
            std::unique_lock lock(mutex);
            if (aloneRunning || (Alone(name, budget) && running > 0))
                ++joinedAlone;
            aloneRunning = Alone(name, budget);
            ++running;
            if (side == 1000)
                mostBigOutstanding = std::max(mostBigOutstanding, ++bigOutstanding);
            loads.Add();
            const int until = runWaits + (Alone(name, budget) ? 3 : 1);
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return runWaits >= until; });
        }
        bitmap = platform::Bitmap(side, side, platform::PixelFormat::Bits8);
        std::lock_guard lock(mutex);
        if (Alone(name, budget))
            aloneRunning = false;
        --running;
    }
    bool RunWaits()
    {
        {
            const std::lock_guard lock(mutex);
            ++runWaits;
        }
        changed.notify_all();
        return false;
    }
    // The run is done with the picture named.
    void GiveBack(const std::string& name)
    {
        std::lock_guard lock(mutex);
        if (Side(name) == 1000)
            --bigOutstanding;
    }
};

std::optional<std::size_t> HeaderOf(const std::string& name) { return name == "?" ? std::nullopt : SquareBytes(name); }

// Takes every picture in order, as a run does; before taking picture i, and before giving the one
// before back, waits until started(i) decodes have started.
void TakeAll(
    albumforge::DecodeAhead& decoded, SizedLoader& loader, const std::vector<std::string>& names,
    const std::function<int(int)>& started = [](int) { return 0; })
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(loader.loads.AwaitAtLeast(started(int(i)))) << "before picture " << i;
        if (i > 0)
            loader.GiveBack(names[i - 1]);
        EXPECT_EQ(decoded.Take(i, [&] { return loader.RunWaits(); }).Width(), SizedLoader::Side(names[i]));
    }
}

TEST(DecodeAhead, EachDecodeIsReservedAtItsOwnSize)
{
    // A thumbnail first, then pictures of a million bytes each: 2.5 of them fit the budget, beside
    // the one the run works on.
    const std::vector<std::string> names = {"10", "1000", "1000", "1000", "1000", "1000", "10", "1000"};
    const std::size_t budget = 2500000;
    SizedLoader loader;
    albumforge::DecodeAhead decoded(
        names, [&](platform::Bitmap& b, const std::string& n) { loader.Load(b, n, budget); }, HeaderOf, 4, budget);
    // Two pictures ahead of the one taken are started by then (the third and fourth picture beside
    // the second, while the run still holds it).
    TakeAll(decoded, loader, names, [&](int i) { return std::min<int>(names.size(), i + 2); });
    EXPECT_LE(loader.mostBigOutstanding, 3) << "held and in flight past the budget";
    EXPECT_EQ(loader.mostBigOutstanding, 3) << "the budget allows two beside the run's";
    EXPECT_LE(decoded.PeakHeldBytes(), budget + 1000000);
}

TEST(DecodeAhead, APictureOfUnknownSizeOrOverTheBudgetIsDecodedAlone)
{
    const std::size_t budget = 3000000;
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"no header tells its size", {"10", "10", "?", "10", "10", "10"}},
        {"larger than the budget", {"10", "10", "2000", "10", "10", "10"}},
        {"one after another", {"10", "?", "2000", "?", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SizedLoader loader;
        albumforge::DecodeAhead decoded(
            c.names, [&](platform::Bitmap& b, const std::string& n) { loader.Load(b, n, budget); }, HeaderOf, 4,
            budget);
        TakeAll(decoded, loader, c.names);
        EXPECT_EQ(loader.joinedAlone, 0) << "a decode ran beside a picture of unknown or too large a size";
        EXPECT_EQ(loader.loads.Count(), int(c.names.size()));
        // The one over the budget, held or with the run, and the budget beside it.
        EXPECT_LE(decoded.PeakHeldBytes(), budget + 4000000);
    }
}

TEST(DecodeAhead, DecodesRunOnWorkerThreadsAheadOfTheRunAndNoFurther)
{
    const std::vector<std::string> names(20, "10");
    const auto run = std::this_thread::get_id();
    std::atomic<int> onTheRunsThread{0};
    testsupport::Tally loads;
    albumforge::DecodeAhead decoded(
        names,
        [&](platform::Bitmap& bitmap, const std::string& name) {
            onTheRunsThread += std::this_thread::get_id() == run;
            loads.Add();
            bitmap = platform::Bitmap(std::stoi(name), 1);
        },
        HeaderOf, 2, 1 << 30);
    EXPECT_EQ(decoded.Workers(), 2);
    // Nothing is taken yet: the workers go ahead by twice their number and stop there. A worker
    // that went further would start its next decode at once, well within the window that the
    // check of "no more" waits out.
    const auto noMore = std::chrono::milliseconds(100);
    EXPECT_TRUE(loads.AwaitAtLeast(4));
    EXPECT_FALSE(loads.AwaitAtLeast(5, noMore));
    decoded.Take(0, {});
    EXPECT_TRUE(loads.AwaitAtLeast(5));
    EXPECT_FALSE(loads.AwaitAtLeast(6, noMore));
    for (std::size_t i = 1; i < names.size(); ++i)
        decoded.Take(i, {});
    EXPECT_EQ(loads.Count(), 20);
    EXPECT_EQ(onTheRunsThread, 0);
}

TEST(DecodeAhead, TheDefaultThreadCountIsTheCoresLessOne)
{
    const int cores = int(std::thread::hardware_concurrency());
    EXPECT_EQ(albumforge::DefaultDecodeThreads(), std::max(1, cores - 1));
}

// A decode that cannot be stopped does not hold the run: dropping returns at once, the decode
// finishes unseen on its thread, and the picture is thrown away.
TEST(DecodeAhead, DroppingDoesNotWaitForADecodeInFlight)
{
    struct Gate {
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        std::promise<void> started;
        std::atomic<bool> waitedOut{false}, sawDropped{false};
        std::promise<void> finished;
    };
    const auto gate = std::make_shared<Gate>();
    std::future<void> finished = gate->finished.get_future();
    std::future<void> started = gate->started.get_future();
    {
        albumforge::DecodeAhead decoded(
            {"1", "2"},
            [gate](platform::Bitmap& bitmap, const std::string& name) {
                if (name == "1") {
                    bitmap = platform::Bitmap(1, 1);
                    return;
                }
                gate->started.set_value();
                gate->waitedOut = gate->opened.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
                gate->sawDropped = albumforge::DecodeDropped();
                bitmap = platform::Bitmap(2, 2);
                gate->finished.set_value();
            },
            HeaderOf, 2, 1 << 30);
        EXPECT_EQ(decoded.Take(0, {}).Width(), 1);
        ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    // Only now may the decode end: had the drop waited for it, it would have waited out its gate.
    gate->open.set_value();
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(gate->waitedOut) << "the drop waited for the decode in flight";
    EXPECT_TRUE(gate->sawDropped);
    EXPECT_FALSE(albumforge::DecodeDropped()) << "the run's own thread is no decode";
}

TEST(DecodeAhead, AWaitingThatAsksToStopEndsTheWait)
{
    const auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    albumforge::DecodeAhead decoded(
        {"slow"},
        [opened](platform::Bitmap& bitmap, const std::string&) {
            opened.wait_for(std::chrono::seconds(10));
            bitmap = platform::Bitmap(1, 1);
        },
        HeaderOf, 1, 1 << 30);
    int calls = 0;
    EXPECT_THROW(decoded.Take(0, [&] { return ++calls == 3; }), albumforge::DecodeAhead::Stopped);
    EXPECT_EQ(calls, 3);
    gate->set_value();
}

}  // namespace

namespace {

// Hooks for what a run asks as it goes.
struct HookedObserver : albumforge::BuildObserver {
    std::function<bool(int)> cancelPoint = [](int) { return false; };  // called with its number, from 1
    std::function<bool()> waiting = [] { return false; };
    bool CancelPoint() override { return cancelPoint(++points); }
    bool Waiting() override
    {
        ++waits;
        return waiting();
    }
    int points = 0;
    int waits = 0;
};

// A shell script in place of the metafile helper, that leaves a file named after its process id in
// the folder when it starts ("started.<pid>"); restores the real helper when it goes. GATE in the
// script waits until the test opens the gates of the helpers started by then.
class HelperStandIn {
public:
    HelperStandIn(const ScratchFolder& folder, const std::string& then)
        : folder_(folder),
          path_(folder / "helper.sh")
    {
        const std::string real = albumforge::MetafileHelperPath();
        std::string script = "#!/bin/sh\n: >" + folder.Path() + "started.$$\n" + then + "\n";
        for (std::size_t at; (at = script.find("REAL")) != std::string::npos;)
            script.replace(at, 4, real);
        for (std::size_t at; (at = script.find("GATE")) != std::string::npos;)
            script.replace(at, 4, "until [ -e " + folder.Path() + "open.$$ ]; do sleep 0.01; done");
        testsupport::WriteWholeFile(path_, script);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        albumforge::OverrideMetafileHelper(path_, std::chrono::seconds(20));
    }
    ~HelperStandIn() { albumforge::OverrideMetafileHelper("", {}); }
    std::vector<pid_t> Started() const
    {
        std::vector<pid_t> pids;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Dir()))
            if (entry.path().filename().string().rfind("started.", 0) == 0)
                pids.push_back(std::stoi(entry.path().extension().string().substr(1)));
        return pids;
    }
    void OpenGates() const
    {
        for (const pid_t pid : Started())
            testsupport::WriteWholeFile(folder_ / ("open." + std::to_string(pid)), "");
    }
    // Waits until count helpers have started, at most a few seconds.
    bool AwaitStarted(std::size_t count) const
    {
        for (int i = 0; i < 1000 && Started().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Started().size() >= count;
    }

private:
    const ScratchFolder& folder_;
    std::string path_;
};

std::vector<PageSource> Metafiles(const ScratchFolder& folder, int count)
{
    std::vector<PageSource> sources;
    for (int i = 0; i < count; ++i) {
        const std::string name = "m" + std::to_string(i) + ".emf";
        testsupport::WriteWholeFile(folder / name, fixtures::WriteEmfRectangle({0, 0, 1000, 800}, {0, 0, 37, 30},
                                                                               {5, 5, 30, 25 - i}, 0x0000FF));
        sources.push_back({folder / name, -1, name});
    }
    return sources;
}

TEST(BuildPipeline, PicturesAreDecodedOnOtherThreadsAheadOfTheRun)
{
    ScratchFolder folder("pipeline"), helpers("helpers");
    const std::vector<PageSource> sources = Metafiles(folder, 4);
    const RunResult serial = Build(folder, sources, 0, 0);
    ASSERT_TRUE(serial.error.empty()) << serial.error;
    HelperStandIn helper(helpers, "exec REAL");
    HookedObserver observer;
    bool ahead = false;
    // While the run itself stays at its first cancel point, three pictures are being drawn.
    observer.cancelPoint = [&](int point) {
        if (point == 1)
            ahead = helper.AwaitStarted(3);
        return false;
    };
    BuildOptions options;
    options.decodeThreads = 3;
    options.orientation = albumforge::Orientation::Automatic;
    albumforge::BuildListCollection(folder.Path(), "album", sources, "", options, observer);
    EXPECT_TRUE(ahead) << "no decodes ran ahead of the run";
    EXPECT_EQ(helper.Started().size(), sources.size());
    EXPECT_EQ(testsupport::ReadWholeFile(folder / "album.bi8"), serial.collection);
}

// After the last picture there is no cancel point: a Cancel while the run waits for it, as one
// pressed while the serial run loads it, still makes the collection.
TEST(BuildPipeline, ACancelWhileWaitingForTheLastPictureMakesTheCollection)
{
    ScratchFolder folder("pipeline"), helpers("helpers");
    const std::vector<PageSource> sources = Metafiles(folder, 2);
    const RunResult serial = Build(folder, sources, 0, 0);
    // Each drawing waits until the run waits for it.
    HelperStandIn helper(helpers, "GATE\nexec REAL");
    HookedObserver observer;
    observer.waiting = [] { return true; };
    BuildOptions options;
    options.decodeThreads = 1;
    options.orientation = albumforge::Orientation::Automatic;
    const auto outcome = albumforge::BuildListCollection(folder.Path(), "album", sources, "", options, observer);
    EXPECT_TRUE(outcome.Cancelled) << "a Cancel while waiting for the first picture stops the run";
    std::filesystem::remove(folder / "album.bi8");
    HookedObserver atTheEnd;
    int cancelsAtTheEnd = 0;
    atTheEnd.waiting = [&] {
        // While the run waits for the first picture only its drawing is let go: the last one must
        // still be drawing when the run comes to it.
        if (atTheEnd.points == 2 || helper.Started().size() == 1)
            helper.OpenGates();
        cancelsAtTheEnd += atTheEnd.points == 2;
        return atTheEnd.points == 2;
    };
    const auto made = albumforge::BuildListCollection(folder.Path(), "album", sources, "", options, atTheEnd);
    EXPECT_FALSE(made.Cancelled);
    EXPECT_GT(cancelsAtTheEnd, 0) << "the run did not wait for its last picture";
    EXPECT_EQ(testsupport::ReadWholeFile(folder / "album.bi8"), serial.collection);
}

TEST(BuildPipeline, TheRunWaitingForAPictureLetsItsWindowRunMeanwhile)
{
    ScratchFolder folder("pipeline"), helpers("helpers");
    // The drawings wait until the run has been called back five times while it waits.
    HelperStandIn helper(helpers, "GATE\nexec REAL");
    HookedObserver observer;
    observer.waiting = [&] {
        if (observer.waits >= 5)
            helper.OpenGates();
        return false;
    };
    BuildOptions options;
    options.decodeThreads = 2;
    const auto outcome =
        albumforge::BuildListCollection(folder.Path(), "album", Metafiles(folder, 2), "", options, observer);
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_GE(observer.waits, 5) << "a window waiting for the picture would not repaint";
}

// Cancel, or an error, while helpers draw: the run returns at once, the helpers of the dropped
// pictures are killed and reaped, and nothing is left of the collection.
TEST(BuildPipeline, CancelOrAnErrorReturnsAtOnceWhateverIsInFlight)
{
    ScratchFolder folder("pipeline");
    const std::vector<PageSource> hanging = Metafiles(folder, 3);
    MixedList mixed(folder);  // writes pages.bi8, of one page
    const PageSource plain = mixed.Sources[0];
    // A page the opened collection does not hold: an error the run meets while drawings are in flight.
    const PageSource broken = {"", 5, "missing page"};
    const struct {
        const char* what;
        std::vector<PageSource> sources;
        bool cancelWhileWaiting;
        int cancelAtPoint;  // 0: none
        bool error;
    } cases[] = {
        {"Cancel while the run waits for a drawing", {hanging[0], hanging[1]}, true, 0, false},
        {"Cancel at a cancel point with drawings in flight", {plain, hanging[0], hanging[1]}, false, 2, false},
        {"an error with drawings in flight", {broken, hanging[0], hanging[1]}, false, 0, true},
        {"Cancel before the first picture, drawings in flight", {hanging[0], broken, hanging[1]}, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder helpers("helpers");
        HelperStandIn helper(helpers, "exec sleep 30");
        HookedObserver observer;
        std::chrono::steady_clock::time_point stop{};
        // Stops only once the drawings are in flight.
        observer.cancelPoint = [&](int point) {
            if (point == 1) {
                EXPECT_TRUE(helper.AwaitStarted(c.sources.size() - 1));
            }
            stop = std::chrono::steady_clock::now();
            return point == c.cancelAtPoint;
        };
        observer.waiting = [&] {
            stop = std::chrono::steady_clock::now();
            return c.cancelWhileWaiting;
        };
        BuildOptions options;
        options.decodeThreads = 3;
        bool cancelled = false, failed = false;
        try {
            cancelled = albumforge::BuildListCollection(folder.Path(), "album", c.sources, folder / "pages.bi8",
                                                        options, observer)
                            .Cancelled;
        } catch (const platform::Exception&) {
            failed = true;
        }
        const auto returned = std::chrono::steady_clock::now();
        EXPECT_EQ(failed, c.error);
        EXPECT_EQ(cancelled, !c.error);
        // The requirement is half a second; the bound leaves room for a loaded machine. Waiting for
        // the drawings would take their 20 s bound.
        EXPECT_LT(returned - stop, std::chrono::seconds(3));
        EXPECT_FALSE(std::filesystem::exists(folder / "album.bi~"));
        EXPECT_FALSE(std::filesystem::exists(folder / "album.bi8"));
        for (const pid_t pid : helper.Started()) {
            bool gone = false;
            for (int i = 0; i < 500 && !gone; ++i) {
                gone = ::kill(pid, 0) != 0 && errno == ESRCH;
                if (!gone)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(gone) << "the helper " << pid << " of a dropped picture lives on, or was not reaped";
        }
    }
}

}  // namespace

namespace {

using platform::SanitizedBuild;

// Runs body in a forked child whose address space is bounded at what it uses now plus extra
// bytes; the child's exit status.
int InBoundedChild(std::size_t extra, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        const rlim_t bound = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(extra);
        const rlimit limit{bound, bound};
        ::setrlimit(RLIMIT_AS, &limit);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(BuildPipeline, RunningOutOfMemoryIsThePicturesErrorNamingIt)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "the sanitizers' shadow memory needs an unbounded address space";
    ScratchFolder folder("pipeline");
    // A JPEG whose frame header claims 16000 x 16000: 768 MB in 24 bits, within what the loaders
    // allow, beyond what the child may map.
    std::string jpeg = GrowingJpeg(16, 16);
    const std::size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    jpeg.replace(sof + 5, 4, "\x3E\x80\x3E\x80");
    testsupport::WriteWholeFile(folder / "huge.jpg", jpeg);
    for (int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        const std::string report = folder / "message";
        const int status = InBoundedChild(std::size_t(300) << 20, [&] {
            BuildOptions options;
            options.decodeThreads = threads;
            RecordingObserver observer;
            std::string message = "no error";
            try {
                albumforge::BuildListCollection(folder.Path(), "album", {{folder / "huge.jpg", -1, "huge"}}, "",
                                                options, observer);
            } catch (const std::exception& e) {
                message = e.what();
            }
            testsupport::WriteWholeFile(report, message);
            return 0;
        });
        ASSERT_EQ(status, 0);
        EXPECT_EQ(testsupport::ReadWholeFile(report),
                  "\"" + folder / "huge.jpg" + "\": недостаточно памяти, чтобы загрузить изображение");
        EXPECT_FALSE(std::filesystem::exists(folder / "album.bi~"));
    }
}

// Out of threads (a process limit), the build runs on the ones that started, or serially.
TEST(BuildPipeline, ThreadsThatCannotStartLeaveTheRunToTheOthers)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "the sanitizers' shadow memory needs an unbounded address space";
    ScratchFolder folder("pipeline");
    MixedList whole(folder);
    const RunResult serial = Build(folder, whole.Sources, 0, 0);
    ASSERT_TRUE(serial.error.empty()) << serial.error;
    // New threads get stacks of a gigabyte, which the bound leaves no room for.
    const int status = InBoundedChild(std::size_t(64) << 20, [&] {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, std::size_t(1) << 30);
        pthread_setattr_default_np(&attributes);
        albumforge::DecodeAhead probe(
            {"1", "2", "3"}, [](platform::Bitmap&, const std::string&) {}, HeaderOf, 3, 1 << 30);
        if (probe.Workers() == 3)
            return 3;  // the bound did not stop threads: nothing is shown
        const RunResult bounded = Build(folder, whole.Sources, 3, 0);
        return bounded.collection == serial.collection && bounded.error.empty() && !bounded.temporaryLeft ? 0 : 1;
    });
    if (status == 3)
        GTEST_SKIP() << "threads start under the bound here";
    EXPECT_EQ(status, 0) << "the build did not run without its threads (status " << status << ")";
}

}  // namespace
