#pragma once
// Helpers of the palm tests: scratch folders (the kit's), whole files as bytes, and dates built by hand.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/BigEndian.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace palmtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path)
{
    const std::string bytes = testsupport::ReadWholeFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    testsupport::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

using testsupport::BigLong;
using testsupport::BigWord;

// Days from 1899-12-30 to the given civil date, counted day by day over whole years and months.
inline double EncodeDate(int year, int month, int day)
{
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long days = 0;
    for (int y = 1900; y < year; ++y)
        days += leap(y) ? 366 : 365;
    for (int y = year; y < 1900; ++y)
        days -= leap(y) ? 366 : 365;
    for (int m = 1; m < month; ++m)
        days += lengths[m - 1] + (m == 2 && leap(year) ? 1 : 0);
    return static_cast<double>(days + day + 1);  // 1900-01-01 is day 2
}

inline double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return EncodeDate(year, month, day) + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
}

// Sets TZ for the life of the object and restores the previous zone.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace palmtest
