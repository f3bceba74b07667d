#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tools/levelcheck/Softlocks.h"

namespace levelcheck {

// The soft-lock search's table, as it prints it and as docs/levels.md keeps it.
std::string softlockTableHead();
std::string softlockRow(const SoftlockReport& r);

// `text` with the table of its soft-lock section holding the rows of `reports`: a scene's row is
// replaced where it stands, a scene without one gets a row at the table's end, and the rows of
// scenes not run and the section's prose stay as they are. A search that played no run gives no
// row. A text without the section gets one.
std::string withSoftlockRows(const std::string& text, const std::vector<SoftlockReport>& reports);

// The same on a file (one that is missing starts empty), written whole or not at all.
bool writeSoftlockRows(const std::filesystem::path& file, const std::vector<SoftlockReport>& reports, std::string& error);

}  // namespace levelcheck
