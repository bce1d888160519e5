// The illustrations of fb2 books: the text prepared, counted and scanned by plain substring search,
// decoded, named and saved inside the extraction folder only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "albumforge/collection/Base64.h"
#include "albumforge/collection/BuildCollection.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/collection/Fb2Book.h"
#include "platform/Exception.h"
#include "support/Fb2Books.h"
#include "support/ReferenceFb2Scan.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using namespace albumforge;
using namespace std::string_literals;
using testsupport::BookOf;
using testsupport::Illustration;

// One illustration as the build run sees it: the id from its tag and the bytes its Base64 decodes
// to. The defaulted equality lets whole vectors of these be compared in one EXPECT_EQ.
struct Scanned {
    std::string id;
    std::string bytes;
    bool operator==(const Scanned&) const = default;
};

// gtest prints a Scanned through this when a comparison fails. PrintToString escapes the decoded
// bytes, so NULs and bytes above 0x7F show up readably in the message.
std::ostream& operator<<(std::ostream& out, const Scanned& s)
{
    return out << s.id << ": " << testing::PrintToString(s.bytes);
}

// The build run's scan: prepare, count "</binary>", then at most that many illustrations while
// the text still holds "<binary".
std::vector<Scanned> ScanBook(std::string text, int* count = nullptr)
{
    // The text is prepared before counting, so a "</binary>" in the body or after the end tag adds
    // nothing to n (see TheBodyAndWhatFollowsTheEndTagTakeNoPart).
    PrepareFb2Text(text);
    const int n = CountOccurrences(text, "</binary>");
    if (count != nullptr)
        *count = n;
    std::vector<Scanned> found;
    Fb2Scanner scan(text);
    // Both bounds matter. With more closing tags than binaries, HasBinary ends the loop first.
    // With more "<binary" than closing tags, the count ends it: the third tag of
    // MoreBinariesThanClosingTagsAreHandledUpToTheCount is never reached.
    while (scan.HasBinary() && int(found.size()) < n) {
        Scanned s;
        s.id = scan.NextBinaryId();
        // The content handed over still ends with the "<" of its closing tag. The decoder has to
        // ignore that incomplete last group.
        DecodeBase64(scan.NextBinaryContent(), s.bytes);
        found.push_back(s);
    }
    return found;
}

// Matches are counted left to right, and each search resumes after the previous match. For
// "aaaaaaa" and "aaa", the matches start at 0 and 3, and the single "a" left over gives 2. The
// search is case sensitive, and an empty pattern counts 0.
TEST(CountOccurrences, CountsMatchesThatDoNotOverlap)
{
    struct {
        std::string text, sub;
        int count;
    } const cases[] = {
        {"aaaa", "aa", 2},     {"a", "ab", 0},  {"", "a", 0},    {"abc", "", 0},
        {"aaaaaaa", "aaa", 2}, {"aAa", "A", 1}, {"AAA", "a", 0}, {"x</binary></binary>", "</binary>", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CountOccurrences(c.text, c.sub), c.count) << c.sub << " in " << c.text;
}

// The cases show what preparing does. The text runs from the first "<binary" up to
// "</FictionBook>". With no "<binary", it runs from the start. With no end tag, it runs to the
// end. Control characters below space are removed only when the text holds a line break.
TEST(PrepareFb2Text, KeepsTheBinariesAndDropsControlCharactersOnlyWithLineBreaks)
{
    struct {
        const char* name;
        std::string text, prepared;
    } const cases[] = {
        {"BodyAndEnd", "<body>x</body><binary id=\"a\">QQ==</binary></FictionBook>tail<binary",
         "<binary id=\"a\">QQ==</binary>"},
        {"NoEndTag", "body<binary>x", "<binary>x"},
        {"NoBinary", "a\tb</FictionBook>c", "a\tb"},
        {"LineFeedRemovesAllControls", "<binary>\tQ\x01Q\n==\x1F</binary>", "<binary>QQ==</binary>"},
        {"CarriageReturnAlone", "<binary>Q\rQ\t==</binary>", "<binary>QQ==</binary>"},
        {"NoLineBreakKeepsTabs", "<binary>Q\tQ==\x01</binary>", "<binary>Q\tQ==\x01</binary>"},
        {"SpaceStays", "<binary>Q Q\n</binary>", "<binary>Q Q</binary>"},
    };
    for (const auto& c : cases) {
        // PrepareFb2Text edits its argument in place, so each case works on a copy of the const
        // case text.
        std::string text = c.text;
        PrepareFb2Text(text);
        EXPECT_EQ(text, c.prepared) << c.name;
    }
}

// One step of the scan on malformed tags: what each half returns and what is left of the text, in
// the erasing form and by the scanner.
TEST(NextBinary, FollowsPositionsCountedFromOneWhenATagIsMissing)
{
    // Each case has the text before the step, the id the step returns, the text left after the id
    // half, then the content and the text left after the content half.
    struct {
        const char* name;
        std::string text;
        std::string id, afterId, content, afterContent;
    } const cases[] = {
        {"Whole", "<binary id=\"p.jpg\" content-type=\"image/jpeg\">QUJD</binary><binary id=\"q\">", "p.jpg",
         "p.jpg\" content-type=\"image/jpeg\">QUJD</binary><binary id=\"q\">", "QUJD<", "<binary id=\"q\">"},
        {"IdAfterOtherAttributes", "<binary content-type=\"x\" id=\"c\">QQ==</binary>", "c", "c\">QQ==</binary>",
         "QQ==<", ""},
        // No id=": three characters go after the "<".
        {"NoId", "<binary>QUJD</binary>", "", "ary>QUJD</binary>", "QUJD<", ""},
        // No closing quote: the id is empty.
        {"NoClosingQuote", "<binary id=\"abc>QUJD</binary>", "", "abc>QUJD</binary>", "QUJD<", ""},
        // No ">" at all (and so no "</binary>"): nothing goes before the content, which is empty,
        // and eight characters go.
        {"NoBracket", "<binary id=\"a\"QUJDQUJDQ", "a", "a\"QUJDQUJDQ", "", "JDQ"},
        // No "</binary>": an empty content, and eight characters go.
        {"NoClosingTag", "<binary id=\"a\">QUJDQUJDQUJD", "a", "a\">QUJDQUJDQUJD", "", "QUJD"},
        // No "<binary" at all: nothing goes before id=".
        {"NoTag", "x id=\"a\">QQ==</binary>", "a", "a\">QQ==</binary>", "QQ==<", ""},
        // Text shorter than what goes: the text ends.
        {"CutShort", "<binary", "", "ary", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference functions erase what they consume from this copy. Comparing the copy after
        // each half checks how far each half reaches.
        std::string text = c.text;
        EXPECT_EQ(reference::NextBinaryId(text), c.id);
        EXPECT_EQ(text, c.afterId);
        EXPECT_EQ(reference::NextBinaryContent(text), c.content);
        EXPECT_EQ(text, c.afterContent);

        // The scanner is given the untouched case text, not the copy the erasing form has already
        // shrunk. Rest() must then show the same remainder the erasing form left.
        Fb2Scanner scan(c.text);
        EXPECT_EQ(scan.NextBinaryId(), c.id);
        EXPECT_EQ(scan.Rest(), c.afterId);
        EXPECT_EQ(scan.NextBinaryContent(), c.content);
        EXPECT_EQ(scan.Rest(), c.afterContent);
    }
}

// Books of random pieces of tags, well formed or not: the scanner gives step for step what erasing
// the text gives, ids, contents and what is left, and counts the steps the erasing loop takes.
TEST(Fb2Scanner, GivesWhatTheErasingScanGivesOnAnyBook)
{
    // The fragments are chosen so that random concatenations produce whole tags, tags cut short,
    // attributes without quotes or closing quotes, stray brackets, line breaks and end tags. That
    // is every malformed shape the NextBinary cases name, and their mixtures.
    const std::string pieces[] = {"<binary",
                                  "<binary id=\"",
                                  " id=\"",
                                  "id=\"",
                                  "id=",
                                  "\"",
                                  ">",
                                  "<",
                                  "</binary>",
                                  "</binary",
                                  "binary>",
                                  "QUJD",
                                  "QQ==",
                                  "x",
                                  " ",
                                  "content-type=\"image/png\"",
                                  "content-type=\"",
                                  "\r\n",
                                  "\t",
                                  "</FictionBook>",
                                  "a.jpg",
                                  "<binary id=\"p\">"};
    // A fixed seed makes every run build the same 20000 books, so a failure can be reproduced. The
    // SCOPED_TRACE below prints the offending book.
    std::mt19937 random(2024);
    for (int book = 0; book < 20000; ++book) {
        std::string text;
        // Lengths run from 0 to 39 pieces, so empty books are among those checked.
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % std::size(pieces)];
        // Odd books are prepared and even ones left raw. The scanner must match the erasing scan
        // on both kinds of text.
        if (book % 2 == 1)
            PrepareFb2Text(text);
        SCOPED_TRACE(testing::PrintToString(text));

        // The copy is what the reference functions shrink. The scanner reads the original text in
        // place, which must outlive it.
        std::string erased = text;
        Fb2Scanner scan(text);
        const int count = CountOccurrences(text, "</binary>");
        int steps = 0;
        // Past the count too, so that every odd step is compared.
        while (erased.find("<binary") != std::string::npos) {
            // The erasing loop still sees a "<binary", so the scanner must report one too. The two
            // must agree on when the scan ends.
            ASSERT_TRUE(scan.HasBinary());
            ASSERT_EQ(scan.NextBinaryId(), reference::NextBinaryId(erased));
            ASSERT_EQ(scan.Rest(), erased);
            ASSERT_EQ(scan.NextBinaryContent(), reference::NextBinaryContent(erased));
            ASSERT_EQ(scan.Rest(), erased);
            ++steps;
        }
        // After the erasing copy has lost its last "<binary", the scanner must also be out of
        // binaries.
        ASSERT_FALSE(scan.HasBinary());
        // A fresh scanner is needed because the one above is exhausted. StepsLeft(count) must give
        // the number of steps the build run's loop would take: the erasing loop's steps capped at
        // the closing-tag count.
        ASSERT_EQ(Fb2Scanner(text).StepsLeft(count), std::min(steps, count));
    }
}

// The scan reads the book where it lies: contents are views into the text, which stays as it was.
TEST(Fb2Scanner, ReadsTheBookInPlace)
{
    // Two illustrations are written with an empty line-break string, the form the no-line-break
    // test also uses.
    const std::string text = BookOf({{"one.jpg", "first"}, {"two.png", "second!"}}, "");
    const std::string copy = text;
    Fb2Scanner scan(text);
    // The contents are kept as string_views. If the scanner had copied them, the views would point
    // outside the book's buffer and the checks below would fail.
    std::vector<std::string_view> contents;
    while (scan.HasBinary()) {
        scan.NextBinaryId();
        contents.push_back(scan.NextBinaryContent());
    }
    ASSERT_EQ(contents.size(), 2u);
    for (const std::string_view content : contents) {
        // Each view must start and end inside the text's own storage.
        EXPECT_GE(content.data(), text.data());
        EXPECT_LE(content.data() + content.size(), text.data() + text.size());
    }
    // The second view ends with the "<" of its "</binary>", as in the NextBinary cases: the
    // scanner returns the content up to and including that character.
    EXPECT_EQ(contents[1], testsupport::Base64Of("second!") + "<");
    // Scanning must not change the book, unlike the erasing reference form.
    EXPECT_EQ(text, copy);
}

// The cases fix the rules. The attribute is looked for only between "<binary" and the tag's ">".
// Its value is kept as written, case included. A value without a closing quote, or longer than 64
// characters, gives an empty type. With no ">" at all, the attribute still counts.
TEST(Fb2Scanner, TheContentTypeIsTheAttributeOfTheTagTheIdIsLookedForIn)
{
    struct {
        const char* name;
        std::string text;
        std::string contentType;
    } const cases[] = {
        {"AfterTheId", "<binary id=\"a\" content-type=\"image/png\">QQ==</binary>", "image/png"},
        {"BeforeTheId", "<binary content-type=\"image/gif\" id=\"a\">QQ==</binary>", "image/gif"},
        {"AsWritten", "<binary id=\"a\" content-type=\"IMAGE/JPEG\">QQ==</binary>", "IMAGE/JPEG"},
        {"None", "<binary id=\"a\">QQ==</binary>", ""},
        {"Empty", "<binary id=\"a\" content-type=\"\">QQ==</binary>", ""},
        // Only the tag itself counts, not the content or a later tag.
        {"NotInTheContent", "<binary id=\"a\">content-type=\"image/png\"</binary>", ""},
        {"NotInTheNextTag", "<binary id=\"a\">QQ==</binary><binary content-type=\"image/png\" id=\"b\">", ""},
        {"NoClosingQuote", "<binary id=\"a\" content-type=\"image/png>QQ==</binary>", ""},
        {"NoTagEnd", "<binary id=\"a\" content-type=\"image/png\" QQ==", "image/png"},
        {"TooLong", "<binary id=\"a\" content-type=\"" + std::string(65, 'x') + "\">QQ==</binary>", ""},
        {"LongestKept", "<binary id=\"a\" content-type=\"" + std::string(64, 'x') + "\">QQ==</binary>",
         std::string(64, 'x')},
        // Without "<binary" there is no tag, whatever follows.
        {"NoTag", "id=\"a\" content-type=\"image/png\">QQ==</binary>", ""},
    };
    for (const auto& c : cases) {
        Fb2Scanner scan(c.text);
        // ContentType is read after the id half and again after the content half. The content half
        // must not clear or replace the type the id half found.
        scan.NextBinaryId();
        EXPECT_EQ(scan.ContentType(), c.contentType) << c.name;
        scan.NextBinaryContent();
        EXPECT_EQ(scan.ContentType(), c.contentType) << c.name;
    }
    // Each step takes its own tag's.
    const std::string book = BookOf({{"a", "x", "image/png"}, {"b", "y", ""}, {"c", "z", "image/gif"}});
    // Three illustrations with a type, with none, and with another type check that each step
    // resets the type, so the empty one does not inherit "image/png".
    Fb2Scanner scan(book);
    std::vector<std::string> types;
    while (scan.HasBinary()) {
        scan.NextBinaryId();
        types.push_back(scan.ContentType());
        scan.NextBinaryContent();
    }
    EXPECT_EQ(types, (std::vector<std::string>{"image/png", "", "image/gif"}));
}

// StepsLeft(limit) counts how many steps a scan from the current position would take, stopping at
// the limit. "MoreClosingTags" gives 1 with a limit of 3 because only one "<binary" exists.
// "NoTag" gives 0 whatever the limit.
TEST(Fb2Scanner, StepsLeftCountsTheIllustrationsARunReaches)
{
    struct {
        const char* name;
        std::string text;
        int limit, steps;
    } const cases[] = {
        {"Two", "<binary id=\"a\">QQ==</binary><binary id=\"b\">QQ==</binary>", 2, 2},
        {"UpToTheLimit", "<binary id=\"a\">QQ==</binary><binary id=\"b\">QQ==</binary>", 1, 1},
        {"NoClosingTag", "<binary id=\"a\">QQ==", 0, 0},
        {"MoreClosingTags", "<binary id=\"a\">QQ==</binary></binary></binary>", 3, 1},
        // The second content runs through the third tag to the next "</binary>".
        {"MoreOpeningTags", "<binary id=\"a\">QUJD</binary><binary id=\"b\">QUI=<binary id=\"c\">QQ==</binary>", 2, 2},
        {"NoTag", "</binary>", 1, 0},
    };
    for (const auto& c : cases) {
        // A fresh scanner per case. Rest() compared with the whole case text afterwards proves the
        // counting left the position at the start.
        Fb2Scanner scan(c.text);
        EXPECT_EQ(scan.StepsLeft(c.limit), c.steps) << c.name;
        // Counting does not move the scan.
        EXPECT_EQ(scan.Rest(), c.text) << c.name;
    }
}

TEST(Fb2Scan, ABookWithCrLfLinesDecodesWhole)
{
    // The s suffix makes a std::string literal that keeps the embedded NULs. A plain const char*
    // literal would end the string at the first \x00, and the bytes after it would go untested.
    const std::string picture = "\xFF\xD8\xFF\xE0 a picture of some length \x00\x01\x02"s;
    int count = 0;
    // The Base64 is split by CR LF breaks. Since the book holds a line break, preparing removes
    // every control character, so the decoded bytes come out whole.
    const auto found = ScanBook(BookOf({{"pic.jpg", picture}}, "\r\n", 8), &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(found, (std::vector<Scanned>{{"pic.jpg", picture}}));
}

// Without a line break nothing is removed: a tab in the Base64 takes a place in its group.
TEST(Fb2Scan, ABookWithoutLineBreaksKeepsItsTabs)
{
    const std::string book = "<FictionBook><binary id=\"t.png\">QUJD\tREVG</binary></FictionBook>";
    // Groups QUJD, "\tREV" (0, 17, 4, 21: two bytes 0x01 0x11) and "G<" (ignored).
    EXPECT_EQ(ScanBook(book), (std::vector<Scanned>{{"t.png", "ABC\x01\x11"}}));
    // A book built with no line breaks at all decodes as it was written.
    EXPECT_EQ(ScanBook(BookOf({{"a.png", "no breaks at all"}}, "")),
              (std::vector<Scanned>{{"a.png", "no breaks at all"}}));
}

TEST(Fb2Scan, TwoIllustrationsInOrder)
{
    int count = 0;
    // The count of two closing tags matches the two illustrations found, in book order.
    const auto found = ScanBook(BookOf({{"one.jpg", "first"}, {"two.png", "second!"}}), &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(found, (std::vector<Scanned>{{"one.jpg", "first"}, {"two.png", "second!"}}));
}

TEST(Fb2Scan, TheBodyAndWhatFollowsTheEndTagTakeNoPart)
{
    // A stray "</binary>" and a broken "<binar y>" sit before the first real "<binary", and a
    // whole illustration plus an extra closing tag follow the book's end tag. Preparing cuts both
    // regions off, so neither reaches the count or the scan.
    const std::string book = "<body>a stray </binary> and <binar y></body>" + BookOf({{"in.jpg", "inside"}}) +
                             "<binary id=\"out.jpg\">QUJD</binary></binary>";
    int count = 0;
    EXPECT_EQ(ScanBook(book, &count), (std::vector<Scanned>{{"in.jpg", "inside"}}));
    EXPECT_EQ(count, 1);
}

TEST(Fb2Scan, MoreClosingTagsThanBinariesAnnounceMoreThanAreFound)
{
    // Three closing tags announce three illustrations. The scan still stops after the only
    // "<binary", so just one is returned.
    const std::string book = "<binary id=\"a\">QUJD</binary></binary></binary>";
    int count = 0;
    EXPECT_EQ(ScanBook(book, &count), (std::vector<Scanned>{{"a", "ABC"}}));
    EXPECT_EQ(count, 3);
}

TEST(Fb2Scan, MoreBinariesThanClosingTagsAreHandledUpToTheCount)
{
    // The second tag has no closing tag of its own, so its content runs on through the third tag.
    // The count of two keeps the loop from taking a third step.
    const std::string book = "<binary id=\"a\">QUJD</binary><binary id=\"b\">QUI=<binary id=\"c\">QQ==</binary>";
    int count = 0;
    const auto found = ScanBook(book, &count);
    EXPECT_EQ(count, 2);
    // The second content runs on to the next "</binary>", through the third tag.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (Scanned{"a", "ABC"}));
    // Only the id of the second illustration is checked. Its bytes come from a content that
    // swallowed the third tag.
    EXPECT_EQ(found[1].id, "b");
}

// ---------------------------------------------------------------------------------------------

TEST(Fb2Messages, NameTheBookAndTheFolder)
{
    // Only the file name part of the path appears in the message, quoted, with two spaces on each
    // side.
    EXPECT_EQ(NoImagesMessage("/home/reader/books/Война и мир.fb2"),
              "Файл  \"Война и мир.fb2\"  не содержит изображений");
    EXPECT_EQ(NoImagesMessage("plain.fb2"), "Файл  \"plain.fb2\"  не содержит изображений");
    EXPECT_EQ(ExtractionMessage("album", 2), "В каталог  \"album\"  извлечено файлов: 2");
}

// The last extension is dropped, and only the last one: "a.b.png" gives "a.b", and ".jpg" gives an
// empty name. Valid UTF-8 is kept. Any id that is not wholly valid UTF-8 is read as code page 1251
// and converted.
TEST(PageNameOfId, IsTheIdWithoutItsExtensionInUtf8)
{
    struct {
        std::string id, name;
    } const cases[] = {
        {"pic.jpg", "pic"},
        {"cover", "cover"},
        {"a.b.png", "a.b"},
        {".jpg", ""},
        {"рисунок 1.jpg", "рисунок 1"},
        // Not UTF-8: the bytes of "рис" in code page 1251.
        {"\xF0\xE8\xF1.jpg", "рис"},
        // A cut UTF-8 sequence makes the id 1251 as a whole.
        {"\xD1\x80\xD1.png", "СЂС"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageNameOfId(c.id), c.name) << c.id;
}

// In the collection's name field: ASCII and 1251 ids keep their own bytes, UTF-8 ids give the
// characters they mean.
TEST(PageNameOfId, FillsTheNameFieldWithTheCharactersTheBookMeans)
{
    // Each substr checks the name followed by its NUL terminator in the field. A UTF-8 id comes
    // back as the same 1251 bytes a 1251 id keeps.
    EXPECT_EQ(MakeNameField(PageNameOfId("cover.jpg")).substr(0, 6), std::string("cover\0", 6));
    EXPECT_EQ(MakeNameField(PageNameOfId("\xF0\xE8\xF1.jpg")).substr(0, 4), std::string("\xF0\xE8\xF1\0", 4));
    EXPECT_EQ(MakeNameField(PageNameOfId("рис.jpg")).substr(0, 4), std::string("\xF0\xE8\xF1\0", 4));
}

// ---------------------------------------------------------------------------------------------

class Extraction : public testing::Test {
protected:
    // Every file under the scratch folder, relative to it: nothing may land outside "album/".
    std::set<std::string> Files() const
    {
        // The listing is recursive and includes folders. A file written through "..", a drive
        // prefix or a link outside would show up as an extra entry.
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
            files.insert(fs::relative(entry.path(), root.Path()).string());
        return files;
    }

    // root must stay declared before folder, because members are initialised in declaration order
    // and folder is built from root.
    testsupport::ScratchFolder root{"extraction"};
    // The trailing slash lets tests form paths by plain concatenation, as in folder + "x.jpg".
    std::string folder = root / "album/";
    // The "sub" folder exists so that saving an illustration named "sub" meets a folder, and it
    // shows in every expected listing.
    void SetUp() override { fs::create_directories(root / "album/sub"); }
};

TEST_F(Extraction, TheFileNameIsThePartAfterTheLastSeparator)
{
    // Each id's file name follows its last '/', '\\' or ':'. "a/b\\c:x.jpg" therefore gives
    // "x.jpg", and none of the folder or drive parts takes effect.
    const char* const ids[] = {"x.jpg", "..\\x.jpg", "C:\\x.jpg", "../../x.jpg", "a/b\\c:x.jpg", "C:x.jpg", "/x.jpg"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        // Removing the file first means the read below shows this id's write, not a previous one.
        fs::remove(folder + "x.jpg");
        SaveExtractedFile(folder, id, std::string("bytes of ") + id);
        EXPECT_EQ(testsupport::ReadWholeFile(folder + "x.jpg"), std::string("bytes of ") + id);
        EXPECT_EQ(Files(), (std::set<std::string>{"album", "album/sub", "album/x.jpg"}));
    }
}

TEST_F(Extraction, TwoIllustrationsOfABookBecomeTwoFiles)
{
    // The second illustration has a UTF-8 id and bytes with an explicit length, so its trailing
    // NUL is part of what must be saved.
    std::string text = BookOf({{"one.jpg", "first"}, {"рис 2.png", std::string("second\0", 7)}});
    PrepareFb2Text(text);
    const int n = CountOccurrences(text, "</binary>");
    int saved = 0;
    Fb2Scanner scan(text);
    // This is the build run's loop from ScanBook, with each decoded illustration written out
    // instead of collected.
    while (scan.HasBinary() && saved < n) {
        const std::string id = scan.NextBinaryId();
        std::string bytes;
        DecodeBase64(scan.NextBinaryContent(), bytes);
        SaveExtractedFile(folder, id, bytes);
        ++saved;
    }
    EXPECT_EQ(ExtractionMessage("album", saved), "В каталог  \"album\"  извлечено файлов: 2");
    EXPECT_EQ(testsupport::ReadWholeFile(folder + "one.jpg"), "first");
    // The id's bytes as they stand.
    EXPECT_EQ(testsupport::ReadWholeFile(folder + "рис 2.png"), std::string("second\0", 7));
}

TEST_F(Extraction, AnIdWithoutAUsableFileNameIsAClearError)
{
    // None of these leaves a name: empty, dot, dot-dot, a trailing separator, a drive alone, a
    // last part of "." or "..". The last id keeps an embedded NUL by its explicit length of 3.
    // Each must throw and write nothing.
    const std::string ids[] = {"", ".", "..", "dir\\", "a/", "C:", "a/..", "x\\.", std::string("x\0y", 3)};
    for (const std::string& id : ids) {
        SCOPED_TRACE(testing::PrintToString(id));
        EXPECT_THROW(SaveExtractedFile(folder, id, "bytes"), platform::EFileError);
        EXPECT_EQ(Files(), (std::set<std::string>{"album", "album/sub"}));
    }
}

TEST_F(Extraction, AFolderThatCannotBeWrittenIsAClearError)
{
    // A regular file named "plain" makes "plain/" a folder path that cannot be a folder.
    testsupport::WriteWholeFile(root / "plain", "a file, not a folder");
    for (const std::string& where : {root / "missing/", root / "plain/"}) {
        try {
            SaveExtractedFile(where, "x.jpg", "bytes");
            ADD_FAILURE() << where;
        } catch (const platform::EFileError& e) {
            // The message must name the full path of the file that could not be written.
            EXPECT_NE(std::string(e.what()).find(where + "x.jpg"), std::string::npos) << e.what();
        }
    }
    // A missing extraction folder must not be created by the failed save.
    EXPECT_FALSE(fs::exists(root / "missing"));
    EXPECT_THROW(SaveExtractedFile("", "x.jpg", "bytes"), platform::EFileError);
}

TEST_F(Extraction, AFileCutShortByAWriteErrorIsDeleted)
{
    {
        // While the limit object lives, writes beyond 1000 bytes fail. The inner block ends the
        // limit before the listing is taken.
        const testsupport::FileSizeLimit limit(1000);
        EXPECT_THROW(SaveExtractedFile(folder, "big.jpg", std::string(5000, 'b')), platform::EFileError);
    }
    // The partial file left by the failed write must be gone. Only the two folders remain.
    EXPECT_EQ(Files(), (std::set<std::string>{"album", "album/sub"}));
}

TEST_F(Extraction, AnOlderFileIsReplacedAndALinkIsNotWrittenThrough)
{
    // The old content is longer than the new, so a write that did not truncate would leave its
    // tail behind.
    testsupport::WriteWholeFile(folder + "old.jpg", "older and longer content");
    SaveExtractedFile(folder, "old.jpg", "new");
    EXPECT_EQ(testsupport::ReadWholeFile(folder + "old.jpg"), "new");

    testsupport::WriteWholeFile(root / "outside", "outside the folder");
    // A link inside the folder points to a file outside it.
    fs::create_symlink(root / "outside", folder + "link.jpg");
    SaveExtractedFile(folder, "link.jpg", "inside");
    // The target keeps its content. The save replaced the link with a regular file rather than
    // writing through it.
    EXPECT_EQ(testsupport::ReadWholeFile(root / "outside"), "outside the folder");
    EXPECT_FALSE(fs::is_symlink(folder + "link.jpg"));
    EXPECT_EQ(testsupport::ReadWholeFile(folder + "link.jpg"), "inside");
}

TEST_F(Extraction, AFolderOrPipeOfTheNameIsLeftAlone)
{
    // A FIFO and a folder already carry the illustration's name. Saving over either must fail and
    // leave it as it was.
    ASSERT_EQ(mkfifo((folder + "pipe.jpg").c_str(), 0600), 0);
    EXPECT_THROW(SaveExtractedFile(folder, "pipe.jpg", "bytes"), platform::EFileError);
    EXPECT_TRUE(fs::is_fifo(folder + "pipe.jpg"));
    EXPECT_THROW(SaveExtractedFile(folder, "sub", "bytes"), platform::EFileError);
    EXPECT_TRUE(fs::is_directory(folder + "sub"));
}

// The extraction run as the window starts it: the book's ids become the names of the files it writes.
class ExtractionRun : public testing::Test {
protected:
    BuildOutcome Extract(const std::vector<Illustration>& illustrations)
    {
        // Each call runs a whole extraction with fresh options and observer objects. Only the book
        // path is set, so that error messages can name the book.
        BuildObserver observer;
        BuildOptions options;
        options.bookPath = root / "Книга.fb2";
        // The book is generated from the illustrations and handed over as text. The folder name
        // "album" is resolved under the scratch root.
        return BuildFb2Collection(root.Path(), "album", BookOf(illustrations), true, options, observer);
    }
    std::set<std::string> Saved() const
    {
        std::set<std::string> names;
        // Only names directly in the album folder are listed.
        for (const auto& entry : fs::directory_iterator(root / "album"))
            names.insert(entry.path().filename().string());
        return names;
    }

    testsupport::ScratchFolder root{"extraction-run"};
};

// A windows-1251 book's ids are bytes of that code page; its files are named in UTF-8 like its pages,
// so that the file dialog, which shows only UTF-8 names, lists them.
TEST_F(ExtractionRun, FileNamesAreUtf8WhateverTheBooksEncoding)
{
    struct Case {
        const char* name;
        std::string id, file;
    } const cases[] = {
        {"1251", "\xF0\xE8\xF1 1.jpg", "рис 1.jpg"},
        {"1251 after a folder part", "..\\\xCE\xE1\xEB\xEE\xE6\xEA\xE0.png", "Обложка.png"},
        {"UTF-8 as it stands", "рис 2.png", "рис 2.png"},
        {"ASCII", "cover.jpg", "cover.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is removed before each case so that the listing shows only this case's file.
        // This means the run has to create the folder again.
        fs::remove_all(root / "album");
        const BuildOutcome outcome = Extract({{c.id, "bytes of " + c.id}});
        EXPECT_EQ(outcome.Saved, 1);
        EXPECT_EQ(Saved(), (std::set<std::string>{c.file}));
        EXPECT_EQ(testsupport::ReadWholeFile(root / "album/" + c.file), "bytes of " + c.id);
        // ExtractedFileName must agree with the name the run actually wrote.
        EXPECT_EQ(ExtractedFileName(c.id), c.file);
    }
}

TEST_F(ExtractionRun, ARepeatedIdIsCountedOnceAndNamed)
{
    // Names clash in three ways: "a.jpg" is given twice, "..\\b.jpg" reduces to "b.jpg", and the
    // 1251 and UTF-8 spellings of "рис.jpg" both name the same UTF-8 file.
    const BuildOutcome outcome = Extract({{"a.jpg", "first a"},
                                          {"b.jpg", "b"},
                                          {"a.jpg", "second a"},
                                          {"..\\b.jpg", "second b"},
                                          {"\xF0\xE8\xF1.jpg", "1251"},
                                          {"рис.jpg", "UTF-8"}});
    EXPECT_EQ(Saved(), (std::set<std::string>{"a.jpg", "b.jpg", "рис.jpg"}));
    // Saved counts distinct files, not illustrations: six illustrations make three files.
    EXPECT_EQ(outcome.Saved, 3);
    // Each later id that lands on a name already used is listed once, in book order, as it was
    // written in the book.
    EXPECT_EQ(outcome.RepeatedIds, (std::vector<std::string>{"a.jpg", "..\\b.jpg", "рис.jpg"}));
    // The last illustration of a name is the one kept.
    EXPECT_EQ(testsupport::ReadWholeFile(root / "album/a.jpg"), "second a");
    EXPECT_EQ(testsupport::ReadWholeFile(root / "album/рис.jpg"), "UTF-8");
    // The repeats follow the count on a second part, separated by a carriage return.
    EXPECT_EQ(ExtractionMessage("album", outcome.Saved, outcome.RepeatedIds),
              "В каталог  \"album\"  извлечено файлов: 3\rПовторяются идентификаторы \"a.jpg\", \"..\\b.jpg\", "
              "\"рис.jpg\": в каждом файле осталась последняя иллюстрация с его именем");
}

TEST_F(ExtractionRun, ABookWithoutRepeatsSaysOnlyTheCount)
{
    const BuildOutcome outcome = Extract({{"a.jpg", "a"}, {"b.jpg", "b"}});
    EXPECT_EQ(outcome.Saved, 2);
    EXPECT_TRUE(outcome.RepeatedIds.empty());
    EXPECT_EQ(ExtractionMessage("album", outcome.Saved, outcome.RepeatedIds),
              "В каталог  \"album\"  извлечено файлов: 2");
    // With a single repeated id, the message uses the singular wording.
    EXPECT_EQ(ExtractionMessage("album", 1, {"a.jpg"}),
              "В каталог  \"album\"  извлечено файлов: 1\rПовторяется идентификатор \"a.jpg\": в файле осталась "
              "последняя иллюстрация с этим именем");
}

TEST_F(ExtractionRun, AnIdWithoutAFileNameNamesTheIllustrationByItsNumberAndTheBook)
{
    // Each message names the failing illustration by its position counted from 1 (the first one
    // saves fine) and the book by its file name. A 1251 id is shown converted to UTF-8, as
    // "рис/..".
    struct Case {
        const char* name;
        std::string id, message;
    } const cases[] = {
        {"empty", "",
         "Не удалось сохранить иллюстрацию 2 книги \"Книга.fb2\": у неё нет идентификатора, который дал бы "
         "имя файла"},
        {"a folder part only", "pictures\\",
         "Не удалось сохранить иллюстрацию 2 книги \"Книга.fb2\": её идентификатор \"pictures\\\" не даёт имени файла"},
        {"1251 and a dot", "\xF0\xE8\xF1/..",
         "Не удалось сохранить иллюстрацию 2 книги \"Книга.fb2\": её идентификатор \"рис/..\" не даёт имени файла"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Extract({{"first.jpg", "1"}, {c.id, "2"}});
            ADD_FAILURE() << "no error";
        } catch (const platform::EFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(ReadFb2Book, ReadsEveryByteOfARegularFileOnly)
{
    testsupport::ScratchFolder folder("fb2-read");
    // The explicit length of 11 keeps the NUL, so the read must return bytes past it, along with
    // 0xFF and CR LF, unchanged.
    const std::string bytes = std::string("<binary\0\xFF\r\n", 11) + BookOf({{"a", "b"}});
    testsupport::WriteWholeFile(folder / "book.fb2", bytes);
    EXPECT_EQ(ReadFb2Book(folder / "book.fb2"), bytes);
    testsupport::WriteWholeFile(folder / "empty.fb2", "");
    // An empty regular file reads as an empty book, not as an error.
    EXPECT_EQ(ReadFb2Book(folder / "empty.fb2"), "");

    ASSERT_EQ(mkfifo((folder / "pipe.fb2").c_str(), 0600), 0);
    // A FIFO, a missing path and a folder all throw. Each message must contain the path it could
    // not read.
    for (const std::string& path : {folder / "pipe.fb2", folder / "missing.fb2", folder.Path()}) {
        try {
            ReadFb2Book(path);
            ADD_FAILURE() << path;
        } catch (const platform::EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

}  // namespace
