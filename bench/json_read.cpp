// Reading the shipped JSON files as a start reads them: the quick reader against nlohmann's lexer
// alone (which a file the quick reader declines still pays), each pair in one run for a ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/services/Paths.h"
#include "engine/services/StrictJson.h"

namespace {

namespace sj = tovrel::strict_json;

using Reader = bool (*)(std::string_view, nlohmann::json&, sj::Failure&);

// The scene the game opens on, and every shipped file one after the other.
std::vector<std::string> texts(bool all) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tovrel::paths::contentDir())) {
        const auto& file = entry.path();
        if (file.extension() != ".json" || (!all && file.filename() != "GoodMenu.json")) continue;
        std::string text, why;
        if (sj::readFile(file, 1 << 24, text, why)) out.push_back(std::move(text));
    }
    return out;
}

void read(benchmark::State& state, Reader reader, bool all) {
    const std::vector<std::string> files = texts(all);
    std::size_t bytes = 0;
    for (const auto& t : files) bytes += t.size();
    benchalloc::Span allocations;
    for (auto _ : state) {
        for (const auto& t : files) {
            nlohmann::json doc;
            sj::Failure why;
            if (!reader(t, doc, why)) state.SkipWithError(why.message.c_str());
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(read, menu_quick, sj::parse, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read, menu_lexer, sj::detail::parseByLexer, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read, all_quick, sj::parse, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read, all_lexer, sj::detail::parseByLexer, true)->Unit(benchmark::kMicrosecond);

}  // namespace
