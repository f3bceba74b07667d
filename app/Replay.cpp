/*
 * Reads back what a recording stored about its run and compares that with a replay's outcome.
 * Every stored field is optional, and one that is missing or of the wrong type is left empty.
 */
#include "app/Replay.h"

#include <fstream>
#include <iostream>

namespace tovrel {

RecordedRun readRecordedRun(const std::filesystem::path& file) {
    RecordedRun run;
    std::ifstream in(file, std::ios::binary);
    // The final false turns parse exceptions off: an unreadable file or broken JSON gives a
    // discarded value, which is no object, so the run returned is empty.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (!root.is_object()) return run;
    if (auto s = root.find("scene"); s != root.end() && s->is_string()) run.scene = s->get<std::string>();
    if (auto s = root.find("seed"); s != root.end() && s->is_number_unsigned()) run.seed = s->get<std::uint64_t>();
    if (auto s = root.find("outcome"); s != root.end() && s->is_object()) run.outcome = *s;
    return run;
}

void warnIfReplayDiffers(const std::filesystem::path& file, const nlohmann::json& replayed) {
    const nlohmann::json recorded = readRecordedRun(file).outcome;
    if (!recorded.is_object()) return;
    // Only the first difference in this order is reported, and a key absent from either side is
    // skipped.
    for (const char* key : {"ended", "completed", "level", "endFrame", "score"}) {
        if (recorded.contains(key) && replayed.contains(key) && recorded[key] != replayed[key]) {
            std::cerr << "tovrel: warning: this replay ended differently from the recorded run (" << key
                      << ": recorded " << recorded[key].dump() << ", replayed " << replayed[key].dump() << ")\n";
            return;
        }
    }
}

}  // namespace tovrel
