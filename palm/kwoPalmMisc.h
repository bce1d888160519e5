#pragma once
// Small helpers under the Palm database code: byte order, local time to UTC, and the memory
// stream that holds a database's app info and sort info blocks.
#include <cstdint>
#include <vector>

namespace palm {

// Days since 1899-12-30 00:00, the fraction being the time of day; 0 stands for no date.
using TDateTime = double;

// The lowest count bytes of value in reverse order (nothing for count <= 0). Converts both ways
// between the program's integers and the big-endian integers of Palm files.
std::int64_t SwapBytes(std::int32_t count, std::int64_t value);

// value moved from local time to UTC: plus the zone's Bias in minutes (UTC = local + Bias; a zone
// three hours east of Greenwich has Bias -180). Daylight saving time is not taken into account.
// 0 stays 0. Raises platform::Exception when the time zone cannot be read.
TDateTime LocalToUTC(TDateTime value);
// The Bias LocalToUTC adds, in minutes; raises like LocalToUTC.
std::int32_t TimeZoneBias();

// A growable byte buffer with a read/write position that notes any change in Modified.
class TkwoModifiedMemoryStream {
public:
    TkwoModifiedMemoryStream() = default;
    virtual ~TkwoModifiedMemoryStream() = default;

    bool Modified = false;

    // Resizes the content (new bytes are zero); the position stays, or moves to the new end when it
    // lay behind it. Raises platform::Exception for a negative size.
    virtual void SetSize(std::int32_t newSize);
    // Copies count bytes of buffer in at the position, growing the content as needed, and returns the
    // number of bytes written (0 for a count <= 0 or no buffer).
    virtual std::int32_t Write(const void* buffer, std::int32_t count);
    // Copies up to count bytes from the position into buffer; returns how many it copied.
    std::int32_t Read(void* buffer, std::int32_t count);

    virtual std::int32_t GetCapacity() const;
    // Reserves room for newCapacity bytes; a capacity below the size cuts the content to it.
    virtual void SetCapacity(std::int32_t newCapacity);

    std::int32_t Size() const { return size_; }
    std::int32_t Position() const { return position_; }
    void SetPosition(std::int32_t position);  // clamped to 0 and above
    const std::uint8_t* Memory() const { return bytes_.data(); }
    std::uint8_t* Memory() { return bytes_.data(); }
    void Clear() { SetSize(0); }

private:
    void Reserve(std::int32_t capacity);

    std::vector<std::uint8_t> bytes_;  // its size is the capacity
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
};

}  // namespace palm
