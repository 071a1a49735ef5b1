// The names of logrotate's copies: which live file a name belongs to, and its place in the set.
#include "RotatedName.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using File::ERotatedKind;
using File::NewerInSet;
using File::ParseRotatedName;

namespace {

std::string Narrow(const wchar_t* text)
{
    return std::string(text, text + wcslen(text));
}

TEST(RotatedName, NamesAreReadAsTheLiveFileOrAStampedCopy)
{
    struct TCase {
        const wchar_t* name;
        const wchar_t* live;
        ERotatedKind kind;
        const wchar_t* stamp;  // eDated only
        uint64_t number;
        bool compressed;
    } cases[] = {
        {L"app.log", L"app.log", ERotatedKind::eLive, L"", 0, false},
        {L"app.log.1", L"app.log", ERotatedKind::eNumbered, L"", 1, false},
        {L"app.log.12.gz", L"app.log", ERotatedKind::eNumbered, L"", 12, true},
        {L"app.log.0.xz", L"app.log", ERotatedKind::eNumbered, L"", 0, true},
        {L"app.log-20261210", L"app.log", ERotatedKind::eDated, L"20261210000000", 0, false},
        {L"app.log-20261210.gz", L"app.log", ERotatedKind::eDated, L"20261210000000", 0, true},
        {L"app.log-2026-12-11", L"app.log", ERotatedKind::eDated, L"20261211000000", 0, false},
        {L"app.log_2026.12.11.bz2", L"app.log", ERotatedKind::eDated, L"20261211000000", 0, true},
        {L"app.log-2026121117", L"app.log", ERotatedKind::eDated, L"20261211170000", 0, false},
        {L"app.log-2026-12-11-17-05", L"app.log", ERotatedKind::eDated, L"20261211170500", 0, false},
        {L"app.log-20261211-1734000000", L"app.log", ERotatedKind::eDated, L"20261211000000", 1734000000, false},
        {L"app.log.20261211.zst", L"app.log", ERotatedKind::eDated, L"20261211000000", 0, true},
        {L"my app.log.3", L"my app.log", ERotatedKind::eNumbered, L"", 3, false},
        {L"web-2026-12-01.log-20261212", L"web-2026-12-01.log", ERotatedKind::eDated, L"20261212000000", 0, false},
        // Look-alikes are live files of their own.
        {L"app.log.bak", L"app.log.bak", ERotatedKind::eLive, L"", 0, false},
        {L"app.logger", L"app.logger", ERotatedKind::eLive, L"", 0, false},
        {L"app.log.1.tmp", L"app.log.1.tmp", ERotatedKind::eLive, L"", 0, false},
        {L"app.log.gz", L"app.log.gz", ERotatedKind::eLive, L"", 0, false},
        {L"app.log.", L"app.log.", ERotatedKind::eLive, L"", 0, false},
        {L".1", L".1", ERotatedKind::eLive, L"", 0, false},
        // Digits that are no date are no date stamp: a month 13, a short year, too many digits.
        {L"app.log-20261310", L"app.log-20261310", ERotatedKind::eLive, L"", 0, false},
        {L"app.log-26-12-10", L"app.log-26-12-10", ERotatedKind::eLive, L"", 0, false},
        {L"app.log.20261310", L"app.log", ERotatedKind::eNumbered, L"", 20261310, false},
        {L"app.log.1234567890", L"app.log.1234567890", ERotatedKind::eLive, L"", 0, false},
        {L"app.log-20261210-", L"app.log-20261210-", ERotatedKind::eLive, L"", 0, false},
        {L"app.log-20261210-x", L"app.log-20261210-x", ERotatedKind::eLive, L"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const File::TRotatedName name = ParseRotatedName(c.name);
        EXPECT_EQ(name.live, c.live);
        EXPECT_EQ(name.kind, c.kind);
        if (c.kind == ERotatedKind::eDated) {
            EXPECT_EQ(name.stamp, c.stamp);
        }
        EXPECT_EQ(name.number, c.number);
        EXPECT_EQ(name.compressed, c.compressed);
    }
}

TEST(RotatedName, ASetRunsFromTheLiveFileThroughNumbersThenDatesBackwards)
{
    // From the newest: each name stands before every one after it.
    const wchar_t* order[] = {L"app.log",          L"app.log.1",           L"app.log.2.gz",
                              L"app.log.10.gz",    L"app.log-20261211-1734000001", L"app.log-20261211-1734000000",
                              L"app.log-2026-12-11", L"app.log-20261210.gz", L"app.log-20251231"};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        for (std::size_t j = 0; j < std::size(order); ++j) {
            SCOPED_TRACE(Narrow(order[i]) + " / " + Narrow(order[j]));
            EXPECT_EQ(NewerInSet(ParseRotatedName(order[i]), ParseRotatedName(order[j])), i < j);
        }
    }
    // A copy and its compressed twin take the same place.
    EXPECT_FALSE(NewerInSet(ParseRotatedName(L"app.log.2"), ParseRotatedName(L"app.log.2.gz")));
    EXPECT_FALSE(NewerInSet(ParseRotatedName(L"app.log.2.gz"), ParseRotatedName(L"app.log.2")));
}

}  // namespace
