/*
 * Checks the trace output. Early trace lines start with the local time, and a format that cannot
 * be converted falls back to a marker followed by the raw format text. The early trace file is
 * named after the test program and sits in the current folder. The trace sink stays silent unless
 * ULKA_TRACE names a file, and ULKA_TRACE_LEVEL picks which level lines get written.
 */
#include "EarlyTrace.h"
#include "PathString.h"
#include "TempFolder.h"
#include "Trace.h"
#include "TraceSink.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace Qel::Ng;

// Packs the variadic arguments into a va_list for FormatTraceText, so the tests can call it the
// way they would call printf.
std::wstring Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = FormatTraceText(format, args);
    va_end(args);
    return text;
}

TEST(EarlyTrace, LineIsLocalTimeBlankTextNewline)
{
    // tm_year counts from 1900 and tm_mon from zero, so tm_mon 2 comes out as month 03 in the
    // expected line.
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = 9;
    EXPECT_EQ(EarlyTraceLine(time, L"ng.connection.init failed!"), L"2024-03-05 07:08:09 ng.connection.init failed!\n");
}

TEST(EarlyTrace, AnUnformattableTextIsWrittenAfterTheMarker)
{
    EXPECT_EQ(Format(L"port %d of %ls", 7600, L"host"), L"port 7600 of host");
    // A narrow argument that is not text in any locale cannot be converted.
    EXPECT_EQ(Format(L"open %s failed", "\xFF"),
              L"- ### UNICODE FORMAT ERROR. CHECK IF ALL %s ARE OF TYPE TCHAR ### -open %s failed");
}

TEST(EarlyTrace, AppendsToTheApplicationsFileInTheCurrentFolder)
{
    // EarlyTraceFileName carries no folder, yet the file is read from folder.Path(), so that
    // folder is the current one while this test runs.
    CTempFolder folder(true);
    EXPECT_EQ(EarlyTraceFileName(), L"test_platform[0].trc");
    WriteEarlyTrace(L"first %d", 1);
    WriteEarlyTrace(L"bad %s", "\xFF");
    const std::string text = CTempFolder::Read(folder.Path() / "test_platform[0].trc");
    // The time is matched by pattern because each write stamps the current time; the second line
    // shows that a failed format still produces a line.
    const std::regex expected(
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d first 1\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ### UNICODE FORMAT ERROR\\. CHECK IF ALL %s ARE OF TYPE TCHAR ### -bad %s\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(TraceSink, OffUnlessTheEnvironmentSwitchesItOn)
{
    CTempFolder folder(true);
    const std::string file = (folder.Path() / "trace.log").string();
    ::unsetenv("ULKA_TRACE");
    CTraceSink& sink = CTraceSink::Instance();
    sink.Configure();
    sink.Start();
    EXPECT_FALSE(sink.IsEnabled(0));
    Trace(GeneralTrace(), L"nowhere");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));  // not even an early trace file

    ::setenv("ULKA_TRACE", file.c_str(), 1);
    ::setenv("ULKA_TRACE_LEVEL", "1", 1);
    // Configure reads the environment again; level 1 lets the level-1 call through and drops the
    // level-2 one, so only two lines are expected.
    sink.Configure();
    Trace(GeneralTrace(), L"NetworkTrace port %d", 7600);
    TraceLevel(GeneralTrace(), 1, 0, L"%ls", L"CLiveUpdate::IQuerySuccess");
    TraceLevel(GeneralTrace(), 2, 0, L"%ls", L"too detailed");
    ::unsetenv("ULKA_TRACE");
    ::unsetenv("ULKA_TRACE_LEVEL");
    // Configures tracing off again before reading, which leaves the shared instance off for the
    // tests that follow.
    sink.Configure();

    const std::string text = CTempFolder::Read(file);
    // The date is 10 characters and the time 8 plus milliseconds, then a bracketed number and the
    // category; the level call adds its 1 and 0 as "(1.0)".
    const std::regex expected(
        "[-0-9]{10} [:0-9]{8}\\.\\d{3} \\[\\d+\\] General: NetworkTrace port 7600\n"
        "[-0-9]{10} [:0-9]{8}\\.\\d{3} \\[\\d+\\] General\\(1\\.0\\): CLiveUpdate::IQuerySuccess\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(TraceSink, LinesBeforeTheStartGoToTheEarlyTraceFile)
{
    CTempFolder folder(true);
    // This is a separate sink that is never started, so its lines go to the early trace file even
    // though it is configured for stderr at level 9.
    CTraceSink sink;
    sink.Configure("stderr", 9);
    sink.Write(L"General", -1, 0, L"before the start");
    const std::string text = CTempFolder::Read(folder.Path() / "test_platform[0].trc");
    EXPECT_NE(text.find(" General: before the start\n"), std::string::npos) << text;
}

}  // namespace
