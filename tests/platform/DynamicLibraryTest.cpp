/*
 * Loads shared libraries through the platform layer, using a scratch folder of its own for each
 * test. A system library copied under a .dll name loads by path and gives its symbols. Bare names,
 * non-library files, directories, FIFOs and empty names all give a null handle. The fixture saves
 * the current directory in SetUp and restores it in TearDown before dropping the scratch folder,
 * because some tests change into that folder.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/DynamicLibrary.h"
#include "platform/Process.h"
#include "support/FifoWatch.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

// A shared library every test machine has: the one that holds cos.
std::string MathLibraryPath()
{
    // dladdr maps an address inside a loaded object to that object's file name. The address of cos
    // therefore finds the math library without naming its path. An empty result makes the
    // asserting caller fail.
    Dl_info info{};
    // The typed function pointer picks the double overload of std::cos before the address is cast
    // to void*.
    double (*cosine)(double) = std::cos;
    if (dladdr(reinterpret_cast<void*>(cosine), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

class DynamicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("dltest");
        folder_ = scratch_->Dir();
        start_ = platform::GetCurrentDir();
    }
    void TearDown() override
    {
        // The directory is restored first, so the process has left the scratch folder by the time
        // scratch_ is reset.
        platform::SetCurrentDir(start_);
        scratch_.reset();
    }
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::string folder_, start_;
};

TEST_F(DynamicLibraryTest, LoadsByPathAndLooksUpNames)
{
    const std::string math = MathLibraryPath();
    ASSERT_FALSE(math.empty());
    // The copy carries a .dll extension the system library never had, so the load goes by the path
    // given, whatever the extension.
    std::filesystem::copy_file(math, folder_ + "/userdata.dll");
    platform::ModuleHandle module = platform::LoadLibrary(folder_ + "/userdata.dll");
    ASSERT_NE(module, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(platform::GetProcAddress(module, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0), 1.0);
    EXPECT_EQ(platform::GetProcAddress(module, "NoSuchEntryPoint"), nullptr);
    platform::FreeLibrary(module);
}

TEST_F(DynamicLibraryTest, ABareNameIsNeverTakenFromTheCurrentDirectory)
{
    std::filesystem::copy_file(MathLibraryPath(), folder_ + "/sync20.dll");
    ASSERT_TRUE(platform::SetCurrentDir(folder_));
    // sync20.dll sits in the current directory. The bare name must not find it there, while
    // "./sync20.dll", being a path, loads it.
    EXPECT_EQ(platform::LoadLibrary("sync20.dll"), nullptr);  // a planted library stays unloaded
    platform::ModuleHandle module = platform::LoadLibrary("./sync20.dll");
    EXPECT_NE(module, nullptr);
    platform::FreeLibrary(module);
}

TEST_F(DynamicLibraryTest, FailuresGiveNoHandle)
{
    std::filesystem::create_directory(folder_ + "/folder.dll");
    testsupport::WriteWholeFile(folder_ + "/text.dll", "not a library");
    // Each name fails a different way: a missing file, a file that is not a library, a directory,
    // an empty name, and a bare name that no search finds.
    for (const std::string& name : {folder_ + "/missing.dll", folder_ + "/text.dll", folder_ + "/folder.dll",
                                    std::string(), std::string("no-such-library.dll")})
        EXPECT_EQ(platform::LoadLibrary(name), nullptr) << name;
    EXPECT_EQ(platform::GetProcAddress(nullptr, "cos"), nullptr);
    platform::FreeLibrary(nullptr);  // ignored
}

// The loader would wait in open() for a writer that never comes: a FIFO is refused unopened, by path,
// through a link, and where LD_LIBRARY_PATH leads a bare name.
TEST_F(DynamicLibraryTest, AFifoIsNeverOpened)
{
    // The symlink and the LD_LIBRARY_PATH entry give two more routes to the same FIFO. At the end,
    // Opened() tells whether any of the three loads opened it.
    const testsupport::FifoWatch fifo(folder_ + "/instaide.dll");
    std::filesystem::create_symlink(folder_ + "/instaide.dll", folder_ + "/linked.dll");
    // The variable is saved and then restored, or removed if it was unset, so later tests in the
    // process see it as before. The "/nonexistent" entry makes the search pass a missing folder
    // before reaching the FIFO's folder.
    const char* previous = getenv("LD_LIBRARY_PATH");
    const std::string saved = previous ? previous : "";
    setenv("LD_LIBRARY_PATH", ("/nonexistent:" + folder_).c_str(), 1);
    for (const std::string& name : {folder_ + "/instaide.dll", folder_ + "/linked.dll", std::string("instaide.dll")})
        EXPECT_EQ(platform::LoadLibrary(name), nullptr) << name;
    if (previous)
        setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    EXPECT_FALSE(fifo.Opened());
}

TEST_F(DynamicLibraryTest, CurrentDirectoryChangesOnlyWhenItCan)
{
    // Both the empty path and the missing folder return false and leave the directory as it was.
    EXPECT_FALSE(platform::SetCurrentDir(""));
    EXPECT_FALSE(platform::SetCurrentDir(folder_ + "/missing"));
    EXPECT_EQ(platform::GetCurrentDir(), start_);
    ASSERT_TRUE(platform::SetCurrentDir(folder_));
    // Comparing paths against the canonical folder allows the scratch folder's own path to pass
    // through symlinks.
    EXPECT_EQ(std::filesystem::path(platform::GetCurrentDir()), std::filesystem::canonical(folder_));
}

}  // namespace
