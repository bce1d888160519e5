// userdata.dll: the HotSync users of the root folder.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "DesktopRoot.h"

namespace {

// User ids are not indices, so a caller that mixes them up gets no name.
constexpr std::uint32_t kFirstUserID = 1000;

std::string Root() { return palmdesktop::RootOf(reinterpret_cast<const void*>(&Root)); }

// A listing asks for the count, then for each index an id and a name: users.txt is read once per
// listing, by the count, and the ids and names come from that reading. Reading it again for every
// call made a listing quadratic in the number of users. Before any count, a call reads it itself.
std::mutex ListingLock;
std::vector<std::string> Listing;
bool Listed = false;

std::vector<std::string> ReadListing()
{
    std::vector<std::string> users = palmdesktop::ReadUsers(Root());
    const std::lock_guard<std::mutex> lock(ListingLock);
    Listing = users;
    Listed = true;
    return users;
}

// Calls f with the users of the current listing.
template <typename F>
auto WithListing(F f)
{
    {
        const std::lock_guard<std::mutex> lock(ListingLock);
        if (Listed)
            return f(Listing);
    }
    const std::vector<std::string> users = ReadListing();
    return f(users);
}

}  // namespace

// A root that does not fit the buffer with its closing zero is answered as none: a cut path would
// name another folder.
PALMDESKTOP_EXPORT std::int32_t UmGetRootDirectory(char* buffer, std::int16_t* size)
{
    if (buffer == nullptr || size == nullptr || *size <= 0)
        return -1;
    const std::string root = Root();
    const bool fits = root.size() < static_cast<size_t>(*size);
    const size_t n = fits ? root.size() : 0;
    std::memcpy(buffer, root.data(), n);
    buffer[n] = '\0';
    *size = static_cast<std::int16_t>(n);
    return n == 0 ? -1 : 0;
}

PALMDESKTOP_EXPORT std::int16_t UmGetUserCount()
{
    return static_cast<std::int16_t>(std::min<size_t>(ReadListing().size(), 32767));
}

#ifndef PALMDESKTOP_PARTIAL
PALMDESKTOP_EXPORT std::int32_t UmGetUserID(std::int32_t index, std::uint32_t* id)
{
    if (id == nullptr)
        return -1;
    return WithListing([&](const std::vector<std::string>& users) {
        if (index < 0 || static_cast<size_t>(index) >= users.size())
            return -1;
        *id = kFirstUserID + static_cast<std::uint32_t>(index);
        return 0;
    });
}

// Copies at most *size bytes of the name, with a closing zero when there is room, and leaves the
// name's length (without the zero) in *size.
PALMDESKTOP_EXPORT std::int32_t UmGetUserName(std::uint32_t id, char* buffer, std::int16_t* size)
{
    if (buffer == nullptr || size == nullptr)
        return -1;
    return WithListing([&](const std::vector<std::string>& users) {
        if (id < kFirstUserID || id - kFirstUserID >= users.size() || *size <= 0) {
            *size = 0;
            return -1;
        }
        const std::string& name = users[id - kFirstUserID];
        const size_t n = std::min(name.size(), static_cast<size_t>(*size));
        std::memcpy(buffer, name.data(), n);
        if (n < static_cast<size_t>(*size))
            buffer[n] = '\0';
        *size = static_cast<std::int16_t>(n);
        return 0;
    });
}

PALMDESKTOP_USERDATA_ENTRY_POINTS(PALMDESKTOP_STUB, PALMDESKTOP_SKIP)
#else
// The variant for tests of a library that lacks names: it has only UmGetRootDirectory,
// UmGetUserCount and this one.
PALMDESKTOP_STUB(UmGetLibVersion)
#endif

static_assert(std::is_same_v<decltype(UmGetRootDirectory), palmdesktop::UmGetRootDirectoryFn>);
static_assert(std::is_same_v<decltype(UmGetUserCount), palmdesktop::UmGetUserCountFn>);
#ifndef PALMDESKTOP_PARTIAL
static_assert(std::is_same_v<decltype(UmGetUserID), palmdesktop::UmGetUserIDFn>);
static_assert(std::is_same_v<decltype(UmGetUserName), palmdesktop::UmGetUserNameFn>);
#endif
