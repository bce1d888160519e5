#include "palm/kwoPalmMisc.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/Exception.h"
#include "platform/Translation.h"

namespace palm {

namespace {

// Growth by whole blocks keeps a stream written byte by byte from reallocating each time.
constexpr std::int32_t kMemoryDelta = 0x2000;

}  // namespace

std::int64_t SwapBytes(std::int32_t count, std::int64_t value)
{
    std::uint64_t rest = static_cast<std::uint64_t>(value);
    std::uint64_t result = 0;
    // Past 8 steps only zero bytes come in and the result shifts on; after 16 it stays 0.
    for (std::int32_t i = 0; i < count && i < 16; ++i) {
        result = (result << 8) | (rest & 0xFF);
        rest >>= 8;
    }
    return static_cast<std::int64_t>(result);
}

std::int32_t TimeZoneBias()
{
    tzset();
    // localtime_r fails when the zone rules cannot be applied; that is the query's failure here.
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &parts) == nullptr)
        throw platform::Exception(platform::Translate("Unable to retrieve the current timezone information"));
    // timezone: seconds west of Greenwich in standard time, which is exactly the Bias.
    return static_cast<std::int32_t>(timezone / 60);
}

TDateTime LocalToUTC(TDateTime value)
{
    const std::int32_t bias = TimeZoneBias();  // asked first, also for 0
    if (value == 0)
        return 0;
    return value + bias / 1440.0;
}

void TkwoModifiedMemoryStream::Reserve(std::int32_t capacity)
{
    if (capacity <= static_cast<std::int32_t>(bytes_.size()))
        return;
    const std::int64_t rounded = (static_cast<std::int64_t>(capacity) + kMemoryDelta - 1) / kMemoryDelta * kMemoryDelta;
    bytes_.resize(static_cast<size_t>(std::min<std::int64_t>(rounded, std::numeric_limits<std::int32_t>::max())));
}

void TkwoModifiedMemoryStream::SetSize(std::int32_t newSize)
{
    if (newSize < 0)
        throw platform::Exception("Stream size cannot be negative");
    Reserve(newSize);
    if (newSize > size_)
        std::memset(bytes_.data() + size_, 0, static_cast<size_t>(newSize - size_));
    size_ = newSize;
    if (position_ > size_)
        position_ = size_;
    Modified = true;
}

std::int32_t TkwoModifiedMemoryStream::Write(const void* buffer, std::int32_t count)
{
    std::int32_t written = 0;
    if (buffer != nullptr && count > 0) {
        if (count > std::numeric_limits<std::int32_t>::max() - position_)
            throw platform::Exception("Stream would grow beyond 2 GiB");
        const std::int32_t end = position_ + count;
        if (end > size_) {
            Reserve(end);
            // A position behind the end leaves a gap; it reads as zeros.
            std::memset(bytes_.data() + size_, 0, static_cast<size_t>(end - size_));
            size_ = end;
        }
        std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
        position_ = end;
        written = count;
    }
    Modified = true;
    return written;
}

std::int32_t TkwoModifiedMemoryStream::Read(void* buffer, std::int32_t count)
{
    if (buffer == nullptr || count <= 0 || position_ >= size_)
        return 0;
    const std::int32_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

std::int32_t TkwoModifiedMemoryStream::GetCapacity() const { return static_cast<std::int32_t>(bytes_.size()); }

void TkwoModifiedMemoryStream::SetCapacity(std::int32_t newCapacity)
{
    if (newCapacity < 0)
        throw platform::Exception("Stream capacity cannot be negative");
    bytes_.resize(static_cast<size_t>(newCapacity));
    bytes_.shrink_to_fit();
    if (size_ > newCapacity)
        size_ = newCapacity;
    Modified = true;
}

void TkwoModifiedMemoryStream::SetPosition(std::int32_t position) { position_ = position < 0 ? 0 : position; }

}  // namespace palm
