#pragma once
// The HotSync users that the Palm Desktop installation knows, through userdata.dll's entry points.
#include <cstdint>

#include "platform/TStrings.h"

namespace palm {

class TkwoUserManager {
public:
    TkwoUserManager() = default;
    virtual ~TkwoUserManager() = default;

    // -1 until the count has been asked, then the library's answer. An answer of -1 keeps the
    // cache empty, so the next read asks again.
    std::int16_t CachedUserCount = -1;

    // The number of HotSync users: asked once (UmGetUserCount), 0 when the entry point is not bound.
    std::int16_t GetUserCount();
    std::int16_t UserCount() { return GetUserCount(); }

    // Replaces the content of strings with the users' names in the library's order and returns
    // UserCount. Nothing is added unless UmGetUserID and UmGetUserName are both bound.
    std::int16_t GetUserList(platform::TStrings& strings);
};

}  // namespace palm
