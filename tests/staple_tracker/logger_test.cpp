/*
 * Checks the exact text a logger puts on standard output. A case builds a logger at one level, may
 * stream into it, lets it be destroyed, and only then reads the capture and compares. The table
 * covers a line with no text, a silent level and a level value outside the named ones.
 */
#include "staple_tracker/Logger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LoggerCase {
    ZEV::Logger::LogType type;
    const char* text; // nullptr: nothing streamed
    const char* expected;
};

class LoggerLine : public ::testing::TestWithParam<LoggerCase> {};

TEST_P(LoggerLine, WritesExactlyOneLine)
{
    const LoggerCase c = GetParam();
    ::testing::internal::CaptureStdout();
    {
        // The inner block ends the logger's life before the capture is read, so whatever its
        // destructor writes is counted.
        ZEV::Logger logger(c.type);
        if (c.text != nullptr)
            logger << c.text;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Levels, LoggerLine,
                         ::testing::Values(LoggerCase{ZEV::Logger::Error, "Tracker Failed", "[ERROR] : Tracker Failed\n"},
                                           LoggerCase{ZEV::Logger::Info, nullptr, "[INFO ] : \n"},
                                           LoggerCase{ZEV::Logger::None, "ignored", ""},
                                           LoggerCase{static_cast<ZEV::Logger::LogType>(7), "odd level", "[] : odd level\n"},
                                           LoggerCase{ZEV::Logger::Warn, "careful", "[WARN ] : careful\n"}));

TEST(Logger, StreamsSeveralValuesOnOneLine)
{
    ::testing::internal::CaptureStdout();
    // The temporary lives until the end of this statement, so its line is complete before the
    // capture is read.
    ZEV::Logger(ZEV::Logger::Error) << "a" << 3 << "b";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ERROR] : a3b\n");
}

} // namespace
