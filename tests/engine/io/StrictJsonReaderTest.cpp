#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JsonSame.h"
#include "engine/services/Paths.h"
#include "engine/services/StrictJson.h"

namespace {

namespace sj = tovrel::strict_json;
using Json = nlohmann::json;
using sj::detail::Reading;

// What parse() answers for `text` next to what nlohmann's lexer alone answers: the same verdict,
// the same document type for type, or the same failure word for word.
void expectSameAsLexer(const std::string& text, const std::string& shown) {
    Json quick, slow;
    sj::Failure quickWhy, slowWhy;
    const bool quickOk = sj::parse(text, quick, quickWhy);
    const bool slowOk = sj::detail::parseByLexer(text, slow, slowWhy);
    ASSERT_EQ(quickOk, slowOk) << shown;
    if (quickOk) {
        EXPECT_EQ(jsonsame::firstDifference(quick, slow), "") << shown;
    } else {
        EXPECT_EQ(quickWhy.pointer, slowWhy.pointer) << shown;
        EXPECT_EQ(quickWhy.message, slowWhy.message) << shown;
    }
}

std::string shownAs(const std::string& text) { return Json(text).dump(-1, ' ', true, Json::error_handler_t::replace); }

// Documents the quick reader must read itself, into exactly what nlohmann::json::parse builds.
TEST(StrictJsonReader, ReadsWhatNlohmannReadsTypeForType) {
    const std::vector<std::string> docs = {
        // Numbers at the edges of nlohmann's integer, unsigned and double types.
        "0", "-0", "1", "-1", "[0,-0,0.0,-0.0,1e0]", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "123456789012345678901234567890", "-123456789012345678901234567890", "1.5", "-1.5", "1e5", "1E+5",
        "1e-5", "2.5E-3", "0.1", "0.30000000000000004", "3.141592653589793238462643383279502884197",
        "1.7976931348623157e308", "2.2250738585072014e-308", "4.9406564584124654e-324", "5e-324",
        "2.4703282292062328e-324", "2.4703282292062327e-324", "1e-400", "-1e-400", "0e99999", "1e-99999",
        "100000000000000000000000000000000000000000000000000000000000e-40",
        // Strings: every escape, surrogate pairs, raw UTF-8 at each length and range edge.
        "\"\"", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\u0000\"", "\"a\\u0000b\"", "\"\\u00e9\\u20AC\\uFFFF\"",
        "\"\\ud83d\\ude00\"", "\"\\uD800\\uDC00\\uDBFF\\uDFFF\"", "\"\xC2\x80\xDF\xBF\"",
        "\"\xE0\xA0\x80\xED\x9F\xBF\"",
        "\"\xEE\x80\x80\xEF\xBF\xBF\"", "\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"", "\"\xF3\xBF\xBF\xBF\"",
        "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", "\"\xEF\xBB\xBF\"", "\"~/\x7F\"",
        // Structures and layout.
        "true", "false", "null", "[]", "{}", "[[],{},[[]]]", "{\"a\":{\"b\":[1,{\"c\":null}],\"\":true}}",
        "{\"a/b\":1,\"a~c\":2,\"a\\/d\":[\"x\"]}", " \t\n\r[ 1 ,\n\t2 ]\r\n ", "{ \"k\" :\n \"v\" }",
        "\xEF\xBB\xBF{\"bom\":1}", "\xEF\xBB\xBF 7",
    };
    // Runs of whitespace of every length up to past two words of eight, ending anywhere near the
    // end of the text, where fewer than eight bytes are left.
    std::vector<std::string> laidOut = docs;
    for (int n = 0; n <= 17; ++n) {
        const std::string run(static_cast<std::size_t>(n), ' ');
        laidOut.push_back(run + "[" + run + "1" + run + "," + run + "\n" + run + "{" + run + "}" + run + "]" + run);
        laidOut.push_back("{\"a\":" + run + "\t" + run + "\"b\"" + "\r\n" + run + "}" + run + "\n");
    }
    for (const std::string& text : laidOut) {
        Json quick;
        sj::Failure why;
        EXPECT_EQ(sj::detail::readWellFormed(text, quick, why), Reading::Read) << shownAs(text);
        EXPECT_EQ(jsonsame::firstDifference(quick, Json::parse(text)), "") << shownAs(text);
        expectSameAsLexer(text, shownAs(text));
    }
}

// The browser build reads numbers through strtod: the same bits, the same end and the same range
// report as from_chars, here where both exist.
TEST(StrictJsonReader, StrtodReadsNumbersAsFromChars) {
    const std::vector<std::string> numbers = {
        "0", "-0", "0.0", "1e0", "1.5", "-1.5", "1E+5", "1e-5", "2.5E-3", "0.1", "0.30000000000000004",
        "3.141592653589793238462643383279502884197", "1.7976931348623157e308", "2.2250738585072014e-308",
        "2.2250738585072011e-308", "4.9406564584124654e-324", "5e-324", "2.4703282292062328e-324",
        "2.4703282292062327e-324", "1e-400", "-1e-400", "1e400", "0e99999", "9007199254740993",
        "100000000000000000000000000000000000000000000000000000000000e-40", "0.1f", "12.5,",
    };
    for (const std::string& n : numbers) {
        const char* first = n.data();
        const char* last = n.data() + n.size();
        double theirs = -7, ours = -7;
        const auto want = std::from_chars(first, last, theirs);
        const auto got = sj::detail::readDoubleByStrtod(first, last, ours);
        EXPECT_EQ(got.ptr - first, want.ptr - first) << n;
        EXPECT_EQ(got.ec, want.ec) << n;
        if (want.ec == std::errc{}) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(theirs)) << n;
        }
    }
}

// The shipped files are what the game reads at every start; all of them go the quick way.
TEST(StrictJsonReader, ReadsEveryShippedFile) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tovrel::paths::contentDir())) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Json quick;
        sj::Failure why;
        EXPECT_EQ(sj::detail::readWellFormed(text.str(), quick, why), Reading::Read) << entry.path();
        EXPECT_EQ(jsonsame::firstDifference(quick, Json::parse(text.str())), "") << entry.path();
        ++files;
    }
    EXPECT_GT(files, 40);
}

// What is not JSON the quick reader leaves to nlohmann, so the message, line and column are its own;
// so is nlohmann's reading of a NUL byte as the end of the text.
TEST(StrictJsonReader, LeavesEveryFaultToNlohmann) {
    const std::vector<std::string> docs = {
        "", " \n ", "-", "--1", "+1", "01", "-01", "00", "1.", "-1.", ".5", "1.e5", "1e", "1e+", "1E-", "1x", "0x10",
        "NaN", "Infinity", "-Infinity", "1e400", "-1e400", "[1,1e400]", "{\"a\":{\"b\":-1.8e308}}",
        "tru", "truex", "nul", "nulll", "True", "fals", "[1,]", "[,1]", "[1 2]", "[1,,2]", "{\"a\":1,}", "{\"a\"}",
        "{\"a\" 1}", "{\"a\":}", "{1:2}", "{'a':1}", "{\"a\":1 \"b\":2}", "[1}", "{\"a\":1]", "[", "]", "{", "}",
        "{\"a\":", "[1]x", "[1] [2]", "1 2", "\"abc", "\"\\\"", "\"\\x\"", "\"\\U0041\"", "\"\\u12\"", "\"\\u12G4\"",
        "\"\\ud800\"", "\"\\ud800\\u0041\"", "\"\\ud800\\udbff\"", "\"\\udc00\"", "\"\\ud800x\"", "\"\\ud800\\\"",
        "\"\x01\"", "\"\t\"", "\"\n\"", "\"\x1F\"", "\"\x80\"", "\"\xBF\"", "\"\xC0\xAF\"", "\"\xC1\xBF\"",
        "\"\xC2\x7F\"", "\"\xC2\xC0\"", "\"\xE0\x80\xAF\"", "\"\xE0\x9F\xBF\"", "\"\xED\xA0\x80\"", "\"\xEF\xBF\"",
        "\"\xF0\x80\x80\x80\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xFF\"",
        "\"\xC3\"", "\"\xE2\x82\"", "\xEF\xBB{}", "\xEF{}", "\xEF\xBB\xBF", "\xBB\xBF{}", "{}\xEF\xBB\xBF",
        "[1]         x", "[1,          ]", std::string("[1]\0", 4), std::string("\"a\0b\"", 5), std::string("\0", 1),
        "[1]\f", "\v[1]",
        "/* c */ 1", "[1] // c",
    };
    for (const std::string& text : docs) {
        Json quick;
        sj::Failure why;
        EXPECT_EQ(sj::detail::readWellFormed(text, quick, why), Reading::Declined) << shownAs(text);
        expectSameAsLexer(text, shownAs(text));
    }
}

// Repeated keys and deep nesting are refused by the same rules either way, with the same pointer,
// also when a syntax error follows the refused place (nlohmann hands over a key before its colon).
TEST(StrictJsonReader, RefusesAsTheLexerDoes) {
    const std::string deep129 = std::string(129, '[') + std::string(129, ']');
    struct Case {
        std::string text;
        Reading reading;
        std::string pointer, message;
    };
    const std::vector<Case> cases = {
        {"{\"a\":1,\"a\":2}", Reading::Refused, "/a", "key given twice"},
        {"{\"x\":[0,{\"a~/b\":1,\"a~/b\":2}]}", Reading::Refused, "/x/1/a~0~1b", "key given twice"},
        {"{\"a\":1,\"a\"}", Reading::Refused, "/a", "key given twice"},
        {"{\"a\":1,\"a\":2,}", Reading::Refused, "/a", "key given twice"},
        {"{\"\\u0061\":1,\"a\":2}", Reading::Refused, "/a", "key given twice"},
        {"{\"a\":1,,\"a\":2}", Reading::Declined, "", ""},
        {std::string(128, '[') + std::string(128, ']'), Reading::Read, "", ""},
        {deep129, Reading::Refused, "", "nested more than 128 levels deep"},
        {std::string(200, '[') + "x", Reading::Refused, "", "nested more than 128 levels deep"},
        {"{\"a\":[" + deep129 + "]}", Reading::Refused, "", "nested more than 128 levels deep"},
    };
    for (const Case& c : cases) {
        Json quick;
        sj::Failure why;
        const Reading got = sj::detail::readWellFormed(c.text, quick, why);
        EXPECT_EQ(got, c.reading) << c.text.substr(0, 60);
        if (got == Reading::Refused) {
            EXPECT_EQ(why.message, c.message) << c.text.substr(0, 60);
            if (c.message == "key given twice") {
                EXPECT_EQ(why.pointer, c.pointer) << c.text;
            }
        }
        expectSameAsLexer(c.text, c.text.substr(0, 60));
    }
}

// Reading /proc/self/mem from its start fails at once; that is no empty file.
TEST(StrictJsonFile, AFailedReadIsNotAnEmptyFile) {
    std::string text = "left over", why;
    EXPECT_FALSE(sj::readFile("/proc/self/mem", 1 << 20, text, why));
    EXPECT_EQ(why, "cannot be read");
    EXPECT_EQ(text, "");
}

}  // namespace
