/*
 * Merges the results of soft-lock runs into a Markdown text that people also edit. The text is
 * split into lines, the section is found by its heading, and the output is built in order:
 * everything up to the table, the table with rows swapped by scene, rows for scenes new to it,
 * then the rest. Lines are held without their line ends until the final join, which is why rows
 * made for printing lose their last character on the way in.
 */
#include "tools/levelcheck/SoftlockSection.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/levelcheck/Solution.h"

namespace levelcheck {

namespace {

// Only the first two columns identify the table, so it is still found when the later column titles
// differ.
constexpr const char* kHeadStart = "| Level | Runs |";

// A final line end adds no empty line: "a" and "a\n" both give one line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The first cell of a table row: "| Level3 | 300 | ..." is Level3's.
std::string sceneOfRow(const std::string& row) {
    // In "| Level3 | 300 |" the name starts at index 2 and the next " |" is at index 8, which
    // leaves the six characters of "Level3".
    const size_t start = row.find_first_not_of("| ");
    if (start == std::string::npos) return "";
    const size_t end = row.find(" |", start);
    return row.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Has to begin with `kHeadStart`, or the next run would not find the table this one wrote. The
// rule below it needs one cell for each of the six columns.
std::string softlockTableHead() {
    return std::string(kHeadStart) + " Ended | Waiting | Stuck or unended | Unrecoverable |\n|---|---|---|---|---|---|\n";
}

// The cells follow the column order of softlockTableHead, so change the two together.
std::string softlockRow(const SoftlockReport& r) {
    return "| " + r.scene + " | " + std::to_string(r.runs) + " | " + std::to_string(r.ended) + " | " +
           std::to_string(r.waiting) + " | " + std::to_string(r.neverEnded) + " | " + std::to_string(r.unrecoverable) +
           " |\n";
}

std::string withSoftlockRows(const std::string& text, const std::vector<SoftlockReport>& all) {
    // A search that played no run (its scene did not load, or it failed) has no row to give.
    std::vector<SoftlockReport> reports;
    std::copy_if(all.begin(), all.end(), std::back_inserter(reports), [](const auto& r) { return r.runs > 0; });
    std::vector<std::string> lines = linesOf(text);
    // The whole line must equal the heading; one with trailing spaces does not match, and a new
    // section would be added.
    auto heading = std::find(lines.begin(), lines.end(), std::string(kSoftlockSection));
    if (heading == lines.end()) {
        // No section yet: one at the end, with a line on where it comes from.
        std::string out = text;
        // Closes an unfinished last line first, so that the newline added next makes a blank line
        // before the heading.
        if (!out.empty() && out.back() != '\n') out += "\n";
        out += std::string(out.empty() ? "" : "\n") + kSoftlockSection +
               "\n\nRuns of the soft-lock search (`tovrel_levelcheck --softlocks N --table FILE LEVEL...`).\n\n" +
               softlockTableHead();
        for (const auto& r : reports) out += softlockRow(r);
        return out;
    }
    const size_t first = static_cast<size_t>(heading - lines.begin()) + 1;
    size_t end = first;  // the section runs to the next heading
    while (end < lines.size() && !startsWith(lines[end], "#")) ++end;

    std::vector<bool> placed(reports.size(), false);
    // Looks up the new row of a scene and marks its report as placed, which keeps it from being
    // added again at the end. An empty result means that the scene was not run and its old row
    // stays.
    auto rowFor = [&](const std::string& scene) -> std::string {
        for (size_t i = 0; i < reports.size(); ++i)
            if (reports[i].scene == scene) {
                placed[i] = true;
                std::string row = softlockRow(reports[i]);
                row.pop_back();
                return row;
            }
        return "";
    };
    std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<long>(first));
    size_t i = first;
    while (i < end && !startsWith(lines[i], kHeadStart)) out.push_back(lines[i++]);
    // The loop above stops at the table's head or at the section's end, so `i` tells the two cases
    // apart.
    const bool hasTable = i < end;
    if (hasTable) {
        out.push_back(lines[i++]);                                           // the head
        if (i < end && startsWith(lines[i], "|---")) out.push_back(lines[i++]);  // and its rule
        // The table ends at the first line that does not start with a bar. `i` is left there, and
        // the final copy resumes from it.
        for (; i < end && startsWith(lines[i], "|"); ++i) {
            const std::string replaced = rowFor(sceneOfRow(lines[i]));
            out.push_back(replaced.empty() ? lines[i] : replaced);
        }
    } else {
        // A section of prose alone: the table goes at its end, after a blank line.
        while (!out.empty() && out.back().empty() && out.size() > first) out.pop_back();
        // The blank lines dropped above are replaced by exactly one; the size check there keeps
        // the heading itself from being removed.
        out.push_back("");
        std::string head = softlockTableHead();
        head.pop_back();
        for (const auto& l : linesOf(head)) out.push_back(l);
    }
    // Scenes without a row follow the existing ones, in the order of the reports.
    for (size_t r = 0; r < reports.size(); ++r)
        if (!placed[r]) {
            std::string row = softlockRow(reports[r]);
            row.pop_back();
            out.push_back(row);
        }
    // A new table would otherwise touch the next heading. An existing table is already followed by
    // its own lines.
    if (!hasTable && end < lines.size()) out.push_back("");
    // With a table this starts at the first line after it; without one `i` equals `end`, so the
    // copy begins at the next heading.
    out.insert(out.end(), lines.begin() + static_cast<long>(i), lines.end());
    std::string result;
    for (const auto& l : out) result += l + "\n";
    return result;
}

// A missing file counts as empty text and gets a fresh section. One that exists but cannot be
// opened is refused, because writing would replace its contents with the section alone.
bool writeSoftlockRows(const std::filesystem::path& file, const std::vector<SoftlockReport>& reports, std::string& error) {
    std::string text;
    if (std::ifstream in(file, std::ios::binary); in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    else if (std::filesystem::exists(file)) {
        error = file.string() + ": cannot be read";
        return false;
    }
    return writeText(file, withSoftlockRows(text, reports), error);
}

}  // namespace levelcheck
