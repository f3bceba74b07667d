/*
 * Runs strings through tovrel::printable and compares the results, showing that valid UTF-8 passes
 * unchanged while control characters and malformed bytes turn into \xNN text.
 */
#include "engine/services/Printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, OnlyWellFormedPrintableTextPassesAsItIs) {
    struct Case {
        std::string in, out;
    };
    // Escapes are uppercase hex, one per byte: \xe6\x97 lacks its third byte, so both are escaped.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"ünïcode and 日本 and 🎮", "ünïcode and 日本 and 🎮"},
        {"two\nlines", "two\\x0Alines"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"tab\tand del\x7f", "tab\\x09and del\\x7F"},
        {"bad \xff byte", "bad \\xFF byte"},
        {"cut \xe6\x97", "cut \\xE6\\x97"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(tovrel::printable(c.in), c.out) << c.out;
}

}  // namespace
