#include "palm/kwoUserManager.h"

#include <cstring>
#include <string>

#include "palm/kwoUserData.h"

namespace palm {

namespace {

constexpr std::int16_t kNameBufferSize = 100;

// Closes the update bracket on every way out.
struct UpdateBracket {
    platform::TStrings& strings;
    explicit UpdateBracket(platform::TStrings& s)
        : strings(s)
    {
        strings.BeginUpdate();
    }
    ~UpdateBracket() { strings.EndUpdate(); }
};

}  // namespace

std::int16_t TkwoUserManager::GetUserCount()
{
    if (CachedUserCount == -1)
        CachedUserCount = UmGetUserCount != nullptr ? UmGetUserCount() : 0;
    return CachedUserCount;
}

std::int16_t TkwoUserManager::GetUserList(platform::TStrings& strings)
{
    {
        const UpdateBracket bracket(strings);
        strings.Clear();
        const std::int16_t count = UserCount();
        if (UmGetUserID != nullptr && UmGetUserName != nullptr) {
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint32_t id = 0;
                UmGetUserID(i, &id);
                char buffer[kNameBufferSize] = {};
                std::int16_t size = kNameBufferSize;
                UmGetUserName(id, buffer, &size);
                // The size left behind is the name's length, kept within the buffer; a name passed
                // on as a zero-terminated text ends at its first zero anyway.
                const std::int16_t length = size <= 0 ? 0 : size > kNameBufferSize ? kNameBufferSize : size;
                strings.Add(std::string(buffer, strnlen(buffer, static_cast<size_t>(length))));
            }
        }
    }
    return UserCount();
}

}  // namespace palm
