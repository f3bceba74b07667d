// Any bytes read both ways: the quick reader with its fallback, and nlohmann's lexer alone. They
// must agree on the verdict, on the document value for value and type for type, and on the failure
// word for word; and the quick reader may leave to nlohmann only what nlohmann does not read (or
// reads only up to a NUL byte, which it takes for the end).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/services/StrictJson.h"
#include "tests/JsonSame.h"

namespace {

[[noreturn]] void differ(const std::string& what) {
    std::fprintf(stderr, "strict_json readers differ: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace sj = tovrel::strict_json;
    const std::string text(reinterpret_cast<const char*>(data), size);
    nlohmann::json quick, slow, alone;
    sj::Failure quickWhy, slowWhy, aloneWhy;
    const bool quickOk = sj::parse(text, quick, quickWhy);
    const bool slowOk = sj::detail::parseByLexer(text, slow, slowWhy);
    if (quickOk != slowOk) differ(quickOk ? "only the quick reader accepts" : "only the lexer accepts");
    if (quickOk) {
        if (auto d = jsonsame::firstDifference(quick, slow); !d.empty()) differ("documents at " + d);
        try {
            if (auto d = jsonsame::firstDifference(quick, nlohmann::json::parse(text)); !d.empty())
                differ("nlohmann's own document at " + d);
        } catch (const nlohmann::json::exception& e) {
            differ(std::string("nlohmann's own parse fails: ") + e.what());
        }
    } else if (quickWhy.pointer != slowWhy.pointer || quickWhy.message != slowWhy.message) {
        differ("failures \"" + quickWhy.pointer + ": " + quickWhy.message + "\" vs \"" + slowWhy.pointer + ": " +
               slowWhy.message + "\"");
    }
    const auto reading = sj::detail::readWellFormed(text, alone, aloneWhy);
    if (reading == sj::detail::Reading::Declined && slowOk && text.find('\0') == std::string::npos)
        differ("the quick reader declines what the lexer reads");
    return 0;
}
