// Any bytes as a command line (arguments split at NUL bytes): parsed and checked as the game
// does before it starts anything. A clear error or a run's options are the expected answers;
// anything else (a crash, a hang, a sanitizer report) is a bug.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/services/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        tovrel::log::setStderr(false);
        // Help and errors go to the terminal otherwise, once per input; libFuzzer's own report
        // still goes to standard error.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        std::cerr.rdbuf(nullptr);
        return true;
    }();
    (void)quiet;
    std::vector<std::string> words{"tovrel"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    tovrel::AppOptions options;
    (void)tovrel::parseOptions(static_cast<int>(words.size()), argv.data(), options);
    return 0;
}
