// The one splitting of paths: "/" separates folders, the extension belongs to the name part.
#include <gtest/gtest.h>

#include "albumforge/common/PathNames.h"
#include "albumforge/codecs/PictureLoading.h"

namespace {

// The folder part and the name part together always give the path back, e.g. "/a/cat.tar.gz" is
// "/a/" plus "cat.tar.gz". Only the last dot of the name part starts the extension, so a dot in a
// folder never counts.
TEST(PathNames, AFileNameSplitsAtTheLastSlashAndTheLastDotOfItsName)
{
    const struct {
        const char* path;
        const char* name;
        const char* folder;
        const char* withoutExtension;
        // The extension with its dot, upper-cased, or empty when the name part has no dot; in
        // "/a/.jpg" all of ".jpg" is the extension, leaving "/a/" as the path without it.
        const char* upperExtension;
    } cases[] = {
        {"/pictures/cat.jpg", "cat.jpg", "/pictures/", "/pictures/cat", ".JPG"},
        {"cat.Jpeg", "cat.Jpeg", "", "cat", ".JPEG"},
        {"/a.b/cat", "cat", "/a.b/", "/a.b/cat", ""},  // a dot in a folder is no extension
        {"/a/cat.tar.gz", "cat.tar.gz", "/a/", "/a/cat.tar", ".GZ"},
        {"/a/.jpg", ".jpg", "/a/", "/a/", ".JPG"},
        {"/a/folder/", "", "/a/folder/", "/a/folder/", ""},
        {"a\\b.png", "a\\b.png", "", "a\\b", ".PNG"},  // a backslash is a character of a name
        {"", "", "", "", ""},
    };
    // Each case is checked against all four functions, so one table keeps them agreeing on where a
    // path splits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(albumforge::NamePart(c.path), c.name);
        EXPECT_EQ(albumforge::FolderPart(c.path), c.folder);
        EXPECT_EQ(albumforge::WithoutExtension(c.path), c.withoutExtension);
        EXPECT_EQ(albumforge::UpperExtension(c.path), c.upperExtension);
    }
}

// The kind follows the upper-cased extension of the name part alone, so letter case is ignored.
// "a.jpg.txt" and "a.jpg/b" are no pictures, and extensions not in the table, such as ".tif", give
// None.
TEST(PathNames, TheListTakesPicturesByOneTableOfExtensions)
{
    using albumforge::PictureKind;
    const struct {
        const char* path;
        PictureKind kind;
    } cases[] = {
        {"a.bmp", PictureKind::Bmp},      {"a.JPG", PictureKind::Jpeg},     {"a.jpeg", PictureKind::Jpeg},
        {"a.Gif", PictureKind::Gif},      {"a.png", PictureKind::Png},      {"a.emf", PictureKind::Metafile},
        {"a.WMF", PictureKind::Metafile}, {"a.tif", PictureKind::None},     {"a", PictureKind::None},
        {"a.jpg/b", PictureKind::None},   {"a.jpg.txt", PictureKind::None}, {"a.jp", PictureKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(albumforge::PictureKindOf(c.path), c.kind);
    }
}

}  // namespace
