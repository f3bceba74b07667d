#include <gtest/gtest.h>

#include <string>

#include "engine/services/StrictJson.h"

namespace {

// nlohmann's own reading of the text as written: the value, or its message for the fault.
std::string expected(const std::string& text) {
    try {
        return nlohmann::json::parse(text).dump();
    } catch (const nlohmann::json::parse_error& e) {
        const std::string what = e.what();
        return "not valid JSON: " + what.substr(what.find("] ") + 2);
    }
}

// Whitespace is dropped before the lexer sees the text; nothing it separated may run together, and a
// fault still names its line and column as written.
TEST(StrictJsonWhitespace, ReadsAsWrittenWhateverTheLayout) {
    for (const std::string text : {
             "{\n  \"a\" : [ 1 ,\n\t2.5e3 , -0 ],\r\n  \"b\": { \"c d\": \"x  y\\\"  z\" }\n}\n",
             "  [ true , false , null ]  ",
             "\"\\\\\" ",
             "[1 2]",
             "[1\n\n  2]",
             "[tr ue]",
             "[\"a\" \"b\"]",
             "{\n  \"a\": 1,\n  \"b\": \n}",
             "[1.\n5]",
             "  ",
             "[\"unterminated  ]",
         }) {
        nlohmann::json doc;
        tovrel::strict_json::Failure failure;
        const bool ok = tovrel::strict_json::parse(text, doc, failure);
        EXPECT_EQ(ok ? doc.dump() : failure.message, expected(text)) << text;
    }
}

}  // namespace
