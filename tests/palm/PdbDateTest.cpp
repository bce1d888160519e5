/*
 * Checks conversion between day-count dates, counted from 1899-12-30, and unsigned 32-bit seconds
 * since 1970. It also checks the error raised for dates before 1970 and the date text used in that
 * error. Zero stands for no date in both directions: an empty date gives 0 seconds, and 0 seconds
 * reads back as the day count 0, not as 1970.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "palm/PalmTestSupport.h"
#include "palm/kwoPalmDb.h"

namespace {

using palm::DateTimeToPdbTime;
using palm::PdbTimeToDateTime;
using palmtest::EncodeDateTime;

TEST(PdbDate, ConvertsToSecondsSince1970)
{
    struct Case {
        const char* name;
        double date;
        std::uint32_t seconds;
    };
    // 1970-01-02 01:02:03.900 is 86400 + 3723 = 90123 seconds, with the .900 cut off rather than
    // rounded up. One second past 4294967295 wraps to 0 modulo 2^32.
    const Case cases[] = {
        {"no date", 0, 0},
        {"1970-01-01 is also 0", EncodeDateTime(1970, 1, 1, 0, 0, 0), 0},
        {"milliseconds dropped", EncodeDateTime(1970, 1, 2, 1, 2, 3, 900), 90123},
        {"last second before the wrap", EncodeDateTime(2106, 2, 7, 6, 28, 15), 4294967295u},
        {"the wrap", EncodeDateTime(2106, 2, 7, 6, 28, 16), 0},
        {"after the wrap", EncodeDateTime(2106, 2, 7, 6, 28, 17), 1},
        {"signed 32-bit limit passed", EncodeDateTime(2038, 1, 19, 3, 14, 8), 0x80000000u},
        {"leap day", EncodeDateTime(2000, 2, 29, 23, 59, 59), 951868799},
        {"a millisecond before the next day stays in its day", EncodeDateTime(1970, 1, 1, 23, 59, 59, 999), 86399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeToPdbTime(c.date), c.seconds) << c.name;
}

TEST(PdbDate, RejectsDatesBefore1970)
{
    struct Case {
        const char* name;
        double date;
        const char* text;
    };
    // The date in the message is quoted, and a midnight time is left out. -1.25 is read as day -1
    // plus a quarter day, 1899-12-29 06:00, and not as 1899-12-28 18:00. 1e-9 is below a second,
    // so only the date prints, yet it is still rejected.
    const Case cases[] = {
        {"last second of 1969", EncodeDateTime(1969, 12, 31, 23, 59, 59), "\"1969-12-31 23:59:59\""},
        {"midnight leaves the time out", EncodeDateTime(1900, 1, 1, 0, 0, 0), "\"1900-01-01\""},
        {"negative value", -1.25, "\"1899-12-29 06:00:00\""},
        {"tiny positive value", 1e-9, "\"1899-12-30\""},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
    };
    // A conversion that returns instead of throwing is recorded as a failure, and the loop goes on
    // to the next case.
    for (const Case& c : cases) {
        try {
            DateTimeToPdbTime(c.date);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const palm::EPDBError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.text), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find("is outside the valid date range"), std::string::npos) << message;
        }
    }
}

TEST(PdbDate, ReadsSecondsUnsigned)
{
    EXPECT_EQ(PdbTimeToDateTime(0), 0);  // no date, not 1970-01-01
    EXPECT_DOUBLE_EQ(PdbTimeToDateTime(4294967295u), EncodeDateTime(2106, 2, 7, 6, 28, 15));
    EXPECT_DOUBLE_EQ(PdbTimeToDateTime(90123), EncodeDateTime(1970, 1, 2, 1, 2, 3));
    // Seconds are read as unsigned, so 0x80000000 lands in 2038, not before 1970.
    EXPECT_DOUBLE_EQ(PdbTimeToDateTime(0x80000000u), EncodeDateTime(2038, 1, 19, 3, 14, 8));
}

TEST(PdbDate, RoundTripsEveryKindOfSecond)
{
    // Values on both sides of the signed 32-bit limit must come back unchanged, so no sign is lost
    // in either direction.
    for (std::uint32_t s : {1u, 59u, 86399u, 86400u, 951868799u, 0x7FFFFFFFu, 0x80000000u, 4000000000u, 4294967295u})
        EXPECT_EQ(DateTimeToPdbTime(PdbTimeToDateTime(s)), s) << s;
}

TEST(PdbDate, TextOfADate)
{
    EXPECT_EQ(palm::DateTimeToText(EncodeDateTime(2024, 3, 1, 22, 5, 9)), "2024-03-01 22:05:09");
    EXPECT_EQ(palm::DateTimeToText(EncodeDateTime(1969, 7, 20, 0, 0, 0)), "1969-07-20");
    // Zero prints as the first day of the day count, with no time.
    EXPECT_EQ(palm::DateTimeToText(0), "1899-12-30");
}

}  // namespace
