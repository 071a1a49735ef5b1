// The time stamps read at the start of a line, and the texts the "Go to Time" field takes: tables
// of the forms read and of those turned down, February 30th among them, and the times they give
// against a stamp of the file, never one before the year 1.
#include "TimeQuery.h"
#include "TimeStamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using File::ETimeQuery;
using File::TStampTime;

namespace {

// Each row pairs a line with the stamp expected from it; year 0 marks a syslog-style line that
// carries no year, as in the rows for "Mar  1" and "Dec 31".
struct TRead {
    const char* line;
    TStampTime stamp;
};

TEST(TimeStamp, FormsRead)
{
    // Fractions become milliseconds: ".5" gives 500, ",042" gives 42, and ".123456" gives 123
    // because digits past the third are dropped. The zone suffixes Z, +02:00, -0500 and +02 are
    // read but leave the fields unshifted. 2000-02-29 passes because years divisible by 400 are
    // leap years.
    const TRead rows[] = {
        {"2024-03-01 07:08:09.123 [4711] INFO  CStorage::Flush: x", {2024, 3, 1, 7, 8, 9, 123}},
        {"2024-03-01 07:08:09", {2024, 3, 1, 7, 8, 9, 0}},
        {"2024-03-01 07:08:09 [4711]", {2024, 3, 1, 7, 8, 9, 0}},
        {"2024-03-01 07:08:09.5 x", {2024, 3, 1, 7, 8, 9, 500}},
        {"2024-03-01 07:08:09,042 x", {2024, 3, 1, 7, 8, 9, 42}},
        {"2024-02-29 23:59:59.999", {2024, 2, 29, 23, 59, 59, 999}},
        {"2000-02-29 00:00:00", {2000, 2, 29, 0, 0, 0, 0}},
        {"2024-03-01T07:08:09Z request", {2024, 3, 1, 7, 8, 9, 0}},
        {"2024-03-01T07:08:09.123456+02:00 x", {2024, 3, 1, 7, 8, 9, 123}},
        {"2024-03-01T07:08:09-0500 x", {2024, 3, 1, 7, 8, 9, 0}},
        {"2024-03-01T07:08:09+02 x", {2024, 3, 1, 7, 8, 9, 0}},
        {"2024-03-01T07:08:09 x", {2024, 3, 1, 7, 8, 9, 0}},
        {"Mar  1 07:08:09 host sshd[812]: Accepted", {0, 3, 1, 7, 8, 9, 0}},
        {"Dec 31 23:59:59 host kernel: x", {0, 12, 31, 23, 59, 59, 0}},
        {"Feb 29 12:00:00 host x", {0, 2, 29, 12, 0, 0, 0}},
    };
    for (const TRead& row : rows) {
        TStampTime stamp;
        // The streamed line names the failing row, since the loop runs every row rather than
        // stopping at the first miss.
        EXPECT_TRUE(File::ReadTimeStamp(row.line, std::strlen(row.line), stamp)) << row.line;
        EXPECT_EQ(stamp, row.stamp) << row.line;
    }
}

TEST(TimeStamp, FormsRejected)
{
    // Rejections cover days outside their month, the leap rules (1900 and 2023 have no Feb 29),
    // year 0000, hour 24, minute or second 60, missing seconds, and a digit or letter glued to the
    // seconds. They also cover ten fraction digits, zone minutes 77, a leading blank, a two-digit
    // year, a lowercase month name, and a syslog day padded with only one space.
    const char* const rows[] = {
        "",
        "2024-02-30 07:08:09 February 30th",
        "2023-02-29 07:08:09 not a leap year",
        "1900-02-29 07:08:09",
        "2024-04-31 07:08:09",
        "2024-13-01 07:08:09",
        "2024-00-10 07:08:09",
        "2024-03-00 07:08:09",
        "0000-03-01 07:08:09",
        "2024-03-01 24:00:00",
        "2024-03-01 07:60:00",
        "2024-03-01 07:08:60",
        "2024-03-01 07:08",
        "2024-03-01",
        "2024-03-0107:08:09",
        "2024-03-01 07:08:091",
        "2024-03-01 07:08:09x",
        "2024-03-01 07:08:09.1234567890",
        "2024-03-01T07:08:09+02:77",
        " 2024-03-01 07:08:09 indented",
        "\tat CStorage::Flush (cache.cpp:412)",
        "24-03-01 07:08:09",
        "Feb 30 12:00:00 host",
        "mar  1 07:08:09 host",
        "Mar 1 07:08:09 host",
        "Mar  1 07:08 host",
        "Mar 32 07:08:09 host",
    };
    for (const char* row : rows) {
        // The stamp is preset to a known value so the next check can prove that a rejected line
        // writes nothing into it.
        TStampTime stamp{1999, 1, 1, 0, 0, 0, 0};
        EXPECT_FALSE(File::ReadTimeStamp(row, std::strlen(row), stamp)) << row;
        EXPECT_EQ(stamp, (TStampTime{1999, 1, 1, 0, 0, 0, 0})) << "a rejected line leaves the stamp alone: " << row;
    }
}

TEST(TimeStamp, LineCutBeforeTheStampEnds)
{
    // The caller hands only the line's own bytes: a stamp cut by the end of line is no stamp.
    const std::string line = "2024-03-01 07:08:09.123";
    TStampTime stamp;
    EXPECT_TRUE(File::ReadTimeStamp(line.data(), line.size(), stamp));
    // A length of 18 ends at "2024-03-01 07:08:0", mid-seconds. The bytes "9.123" still follow in
    // memory, so this shows the given length is the bound rather than the terminator.
    EXPECT_FALSE(File::ReadTimeStamp(line.data(), 18, stamp));
}

TEST(TimeStamp, MillisecondsOrderAndRoundTrip)
{
    const TStampTime leap{2024, 2, 29, 23, 59, 59, 999};
    // The second argument supplies the year only when the stamp's year is 0, as the yearless check
    // below shows.
    const int64_t ms = File::StampMilliseconds(leap, 0);
    // 23:59:59.999 on the leap day is exactly 1 ms before 2024-03-01 00:00:00.000.
    EXPECT_EQ(File::StampMilliseconds({2024, 3, 1, 0, 0, 0, 0}, 0) - ms, 1);
    EXPECT_EQ(File::StampFromMilliseconds(ms, true), leap);
    // The count starts at 1970-01-01 00:00:00, so one second past it gives 1000.
    EXPECT_EQ(File::StampMilliseconds({1970, 1, 1, 0, 0, 1, 0}, 0), 1000);
    // Without year, the caller's year.
    EXPECT_EQ(File::StampMilliseconds({0, 3, 1, 7, 8, 9, 0}, 2024), File::StampMilliseconds({2024, 3, 1, 7, 8, 9, 0}, 0));
    // Milliseconds are always written with three digits. A yearless stamp is written as a month
    // name plus a zero-padded day ("Mar 01"), and 5 ms becomes ".005".
    EXPECT_EQ(File::FormatStamp({2013, 5, 6, 7, 8, 0, 0}), L"2013-05-06 07:08:00.000");
    EXPECT_EQ(File::FormatStamp({0, 3, 1, 7, 8, 9, 5}), L"Mar 01 07:08:09.005");
}

// offset is compared only for eRelative rows, and time only for the other kinds.
struct TQueryRow {
    const wchar_t* text;
    ETimeQuery kind;
    TStampTime time;
    int64_t offset;
};

TEST(TimeQuery, TextsTaken)
{
    // A time of day is stored with year 0 and month and day 1. Surrounding blanks are trimmed, a
    // one-digit hour is taken, and ".2" gives 200 ms. Relative units scale to milliseconds: s by
    // 1000, m by 60000, h by 3600000 and d by 86400000, so "-2h" gives -7200000.
    const TQueryRow rows[] = {
        {L"2024-03-01 10:42:05.250", ETimeQuery::eAbsolute, {2024, 3, 1, 10, 42, 5, 250}, 0},
        {L"2024-03-01 10:42:05", ETimeQuery::eAbsolute, {2024, 3, 1, 10, 42, 5, 0}, 0},
        {L"2024-03-01 10:42", ETimeQuery::eAbsolute, {2024, 3, 1, 10, 42, 0, 0}, 0},
        {L"2024-03-01T10:42", ETimeQuery::eAbsolute, {2024, 3, 1, 10, 42, 0, 0}, 0},
        {L"2024-02-29", ETimeQuery::eAbsolute, {2024, 2, 29, 0, 0, 0, 0}, 0},
        {L"  10:42  ", ETimeQuery::eTimeOfDay, {0, 1, 1, 10, 42, 0, 0}, 0},
        {L"9:05", ETimeQuery::eTimeOfDay, {0, 1, 1, 9, 5, 0, 0}, 0},
        {L"10:42:05.2", ETimeQuery::eTimeOfDay, {0, 1, 1, 10, 42, 5, 200}, 0},
        {L"+10m", ETimeQuery::eRelative, {}, 600000},
        {L"-2h", ETimeQuery::eRelative, {}, -7200000},
        {L"-30s", ETimeQuery::eRelative, {}, -30000},
        {L"+1d", ETimeQuery::eRelative, {}, 86400000},
    };
    for (const TQueryRow& row : rows) {
        File::TTimeQuery query;
        std::wstring why;
        ASSERT_TRUE(File::ParseTimeQuery(row.text, query, why)) << std::wstring(row.text);
        EXPECT_EQ(query.kind, row.kind);
        if (row.kind == ETimeQuery::eRelative)
            EXPECT_EQ(query.offsetMillis, row.offset);
        else
            EXPECT_EQ(query.time, row.time);
    }
}

TEST(TimeQuery, TextsTurnedDownSayWhy)
{
    // Every rejection must fill why. The exact wording is checked only where the row gives one;
    // nullptr rows check only that why is non-empty. The rows show that a relative text needs both
    // a sign and a unit, that fractions stop at three digits, and that a date needs a time with
    // minutes.
    const struct {
        const wchar_t* text;
        const wchar_t* why;
    } rows[] = {
        {L"", L"Type a time, such as 2024-03-01 10:42:00, 10:42 or -10m."},
        {L"   ", L"Type a time, such as 2024-03-01 10:42:00, 10:42 or -10m."},
        {L"2024-02-30 10:00", L"There is no such day as 2024-02-30."},
        {L"2023-02-29", L"There is no such day as 2023-02-29."},
        {L"10", L"\"10\" is not a time; type one such as 2024-03-01 10:42:00, 10:42 or -10m."},
        {L"10:4", nullptr},
        {L"25:00", nullptr},
        {L"10:42:61", nullptr},
        {L"10:42:05.1234", nullptr},
        {L"10:42:05.", nullptr},
        {L"+10", nullptr},
        {L"+10x", nullptr},
        {L"10m", nullptr},
        {L"+m", nullptr},
        {L"+1234567890s", nullptr},
        {L"2024-03-01 10", nullptr},
        {L"2024-03-01 10:42 x", nullptr},
        {L"2024-3-01 10:42", nullptr},
        {L"10\u00e442", nullptr},
    };
    for (const auto& row : rows) {
        File::TTimeQuery query;
        std::wstring why;
        EXPECT_FALSE(File::ParseTimeQuery(row.text, query, why)) << why;
        EXPECT_FALSE(why.empty());
        if (row.why) {
            EXPECT_EQ(why, row.why);
        }
    }
}

TEST(TimeQuery, ResolvedAgainstTheFile)
{
    // The reference plays the file's stamp. A time of day takes its date, a relative offset steps
    // from it, and an absolute time ignores it.
    const TStampTime reference{2024, 3, 1, 1, 0, 0, 0};
    struct TRow {
        const wchar_t* text;
        TStampTime reference;
        TStampTime time;
    };
    // "-2h" from 01:00 on 2024-03-01 crosses midnight back into Feb 29 at 23:00, since 2024 is a
    // leap year. "+30m" from a yearless Feb 28 23:45 lands on a yearless Feb 29 00:15.
    const TRow rows[] = {
        {L"10:42", reference, {2024, 3, 1, 10, 42, 0, 0}},
        {L"-2h", reference, {2024, 2, 29, 23, 0, 0, 0}},
        {L"2013-05-06 07:08", reference, {2013, 5, 6, 7, 8, 0, 0}},
        // A syslog reference has no year, and neither has the time it gives.
        {L"+30m", {0, 2, 28, 23, 45, 0, 0}, {0, 2, 29, 0, 15, 0, 0}},
        // The calendar's first day can be stepped to and from.
        {L"-1d", {1, 1, 2, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0}},
        {L"+1s", {1, 1, 1, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 1, 0}},
    };
    for (const TRow& row : rows) {
        File::TTimeQuery query;
        std::wstring why;
        ASSERT_TRUE(File::ParseTimeQuery(row.text, query, why));
        TStampTime time;
        // On failure the reason is streamed, so the broken row can be told apart.
        EXPECT_TRUE(File::ResolveTimeQuery(query, row.reference, time, why)) << why;
        EXPECT_EQ(time, row.time);
    }
}

TEST(TimeQuery, NoTimeBeforeTheYearOne)
{
    struct TRow {
        const wchar_t* text;
        TStampTime reference;
    };
    // Each row steps before 0001-01-01 00:00:00.000: by one day or one second from that instant,
    // by two days from Jan 2, or by 999999999 days from 2024. Resolving must fail and give a
    // reason rather than wrap around.
    const TRow rows[] = {
        {L"-1d", {1, 1, 1, 0, 0, 0, 0}},
        {L"-1s", {1, 1, 1, 0, 0, 0, 0}},
        {L"-2d", {1, 1, 2, 0, 0, 0, 0}},
        {L"-999999999d", {2024, 3, 1, 0, 0, 0, 0}},
    };
    for (const TRow& row : rows) {
        File::TTimeQuery query;
        std::wstring why;
        ASSERT_TRUE(File::ParseTimeQuery(row.text, query, why));
        TStampTime time;
        EXPECT_FALSE(File::ResolveTimeQuery(query, row.reference, time, why)) << row.text;
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
