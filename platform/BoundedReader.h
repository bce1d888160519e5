#pragma once
// Fields of untrusted data read by offset, never past its end. A field that does not fit is reported
// by name: the reader's owner passes the function that turns the name into its format's error
// ("Invalid BMP: info header truncated"), and that function throws.
#include <cstddef>
#include <cstdint>

#include "platform/ByteOrder.h"

namespace platform {

class BoundedReader {
public:
    // Called with the name of a field that runs past the data; it throws its format's error. One that
    // returns is a fault of ours: the read then throws platform::Exception("<field> truncated").
    using TruncatedReport = void (*)(const char* field);

    BoundedReader(const std::uint8_t* data, std::size_t size, TruncatedReport truncated)
        : data_(data),
          size_(size),
          truncated_(truncated)
    {}

    std::size_t Size() const { return size_; }
    // Whether count bytes from offset lie inside the data; no overflow for any pair.
    bool Has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
    // The count bytes of the field at offset.
    const std::uint8_t* At(std::size_t offset, std::size_t count, const char* field) const
    {
        if (!Has(offset, count))
            Truncated(field);
        return data_ + offset;
    }

    std::uint16_t Le16(std::size_t offset, const char* field) const { return GetLe16(At(offset, 2, field)); }
    std::uint32_t Le32(std::size_t offset, const char* field) const { return GetLe32(At(offset, 4, field)); }
    std::uint16_t Be16(std::size_t offset, const char* field) const { return GetBe16(At(offset, 2, field)); }
    std::uint32_t Be32(std::size_t offset, const char* field) const { return GetBe32(At(offset, 4, field)); }

private:
    [[noreturn]] void Truncated(const char* field) const;

    const std::uint8_t* data_;
    std::size_t size_;
    TruncatedReport truncated_;
};

}  // namespace platform
