#pragma once
// The build of one collection, without widgets: each source is loaded, turned and fitted to the
// screen, dithered when asked and appended; the temporary file is renamed at the end, or deleted
// when the run is cancelled or fails. The main window, bench_collection and the tests all build
// through here; what the user sees of a run (its progress, cancel points, errors) goes through a
// BuildObserver and exceptions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "albumforge/imaging/Fitting.h"

namespace albumforge {

// The header's count is 16 bits wide.
constexpr int MostPages = 65535;

// What a run reports and asks as it goes.
class BuildObserver {
public:
    virtual ~BuildObserver() = default;
    // The number of pages the run handles, once it is known.
    virtual void Started(int /*count*/) {}
    // The name of the item now in work, in UTF-8: a page name, or an fb2 id.
    virtual void ItemStarted(const std::string& /*name*/) {}
    // Lets the caller's message loop run; true stops the run here.
    virtual bool CancelPoint() { return false; }
    // A picture was decoded and is about to be fitted.
    virtual void Decoded(int /*width*/, int /*height*/) {}
    // One item is written (or saved).
    virtual void ItemDone() {}
    // Called every few milliseconds while the run waits for a picture decoded ahead on a worker
    // thread, so that a window can repaint and take a Cancel; true is a Cancel, which stops the
    // run there without waiting for the picture, unless it is the last (a serial run would stop at
    // the next cancel point, and keep nothing either).
    virtual bool Waiting() { return false; }
};

struct BuildOptions {
    Orientation orientation = Orientation::Portrait;
    bool dither = true;
    std::uint8_t formatByte = 1;
    // Decodes running ahead of the run on worker threads; 0 decodes each picture when it is
    // reached. Each is reserved at its own size, read from the picture's header, and with the
    // pictures decoded and waiting they stay within decodeBudget bytes, beside the one the run works
    // on; a picture of unknown size or larger than that is decoded alone (DecodeAhead.h). 640 MB keeps 8
    // threads as fast as an unbounded budget on large photos; a progressive JPEG holds its
    // coefficients beside its bitmap.
    int decodeThreads = 0;
    std::size_t decodeBudget = std::size_t(640) << 20;
    // fb2 runs: the book's path, which an error about one of its illustrations names.
    std::string bookPath;
};

// One page of a list-mode run: the picture file, or page Page (from 0) of the collection a run
// copies pages from; Name is the page's name as the list shows it.
struct PageSource {
    std::string FileName;
    int Page = -1;
    std::string Name;
};

struct BuildOutcome {
    bool Cancelled = false;
    std::string FinalPath;  // the collection written; "" when cancelled or extracting
    int Count = 0;          // the pages announced in the header
    int Saved = 0;          // extraction: the files saved (a file saved twice counts once)
    // Extraction: in UTF-8, each id whose file name had been saved already in the run, in book order.
    std::vector<std::string> RepeatedIds;
};

// The decode-ahead worker count of this machine: its cores less one, at least one.
int DefaultDecodeThreads();

// Refuses a collection name that is no plain file name of the folder collections go into: empty or
// only blanks, holding a "/" or a control character (a zero byte among them), "." or "..", or too
// long for the folder's file system once it has its extension. Raises platform::Exception with a
// message for the user; nothing is touched before.
void CheckCollectionName(const std::string& folder, const std::string& name);

// Builds folder + name + ".bi8" from the sources in their order, pages taken from pagesFileName
// (read whole at the start) where a source has a Page.
BuildOutcome BuildListCollection(const std::string& folder, const std::string& name,
                                 const std::vector<PageSource>& sources, const std::string& pagesFileName,
                                 const BuildOptions& options, BuildObserver& observer);

// Builds folder + name + ".bi8" from the illustrations of an fb2 book's text, or with extraction
// saves them as files into the folder folder + name. The text must hold "<binary".
BuildOutcome BuildFb2Collection(const std::string& folder, const std::string& name, std::string bookText,
                                bool extraction, const BuildOptions& options, BuildObserver& observer);

}  // namespace albumforge
