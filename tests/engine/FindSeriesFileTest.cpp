// Trace series names: the neighbours of a file in its series.
#include "SeriesFile.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using File::NextSeriesFile;
using File::PreviousSeriesFile;

namespace {

TEST(FindSeriesFile, NeighbourNames)
{
    struct TCase {
        const wchar_t* path;
        const wchar_t* next;  // nullptr: not a series name
        const wchar_t* previous;
    } cases[] = {
        {L"/Trace/Server[2].15.trc", L"/trace/server[2].16.trc", L"/trace/server[2].14.trc"},
        {L"Server[2].9.log", L"server[2].10.log", L"server[2].8.log"},
        {L"/t/a.b/x[inst 1].0.trc", L"/t/a.b/x[inst 1].1.trc", L"/t/a.b/x[inst 1].4294967295.trc"},
        {L"/t/x[i].7", nullptr, nullptr},           // ".7" is the extension, so no sequence number
        {L"/t/x[i].7.a.trc", L"/t/x[i].8.trc", L"/t/x[i].6.trc"},  // what follows the number is dropped
        {L"/t/[i].7.trc", nullptr, nullptr},        // the name must not be empty
        {L"/t/x[].7.trc", nullptr, nullptr},        // nor the instance
        {L"/t/x[i]7.trc", nullptr, nullptr},
        {L"/t/x[i].n.trc", nullptr, nullptr},
        {L"/t/server.log", nullptr, nullptr},
        {L"/t/\u00c4rger[\u00dc].3.TRC", L"/t/\u00c4rger[\u00dc].4.trc", L"/t/\u00c4rger[\u00dc].2.trc"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + wcslen(c.path)));
        const auto next = NextSeriesFile(c.path);
        const auto previous = PreviousSeriesFile(c.path);
        ASSERT_EQ(next.has_value(), c.next != nullptr);
        ASSERT_EQ(previous.has_value(), c.previous != nullptr);
        if (c.next) {
            EXPECT_EQ(*next, c.next);
            EXPECT_EQ(*previous, c.previous);
        }
    }
}

}  // namespace
