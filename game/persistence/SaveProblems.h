#pragma once
#include <string>

#include "engine/store/PreferenceStore.h"

// What the player is told when progress cannot be saved or a damaged save was set aside: one
// line per cause the store has met (PreferenceStore::troubles()), empty for none.
namespace SaveProblems {

inline constexpr const char* DISK_FULL_TEXT = "PROGRESS NOT SAVED: THE DISK IS FULL";
inline constexpr const char* READ_ONLY_TEXT = "PROGRESS NOT SAVED: THE SAVE FILE IS READ-ONLY";
inline constexpr const char* REFUSED_TEXT = "PROGRESS NOT SAVED: THE SAVE FILE CANNOT BE WRITTEN";
inline constexpr const char* SET_ASIDE_TEXT = "SAVE FILE DAMAGED: SET ASIDE, A NEW ONE STARTED";

inline std::string textFor(unsigned troubles) {
    using tovrel::PreferenceStore;
    std::string text;
    auto add = [&](unsigned cause, const char* line) {
        if (troubles & cause) text += (text.empty() ? "" : "\n") + std::string(line);
    };
    add(PreferenceStore::SetAside, SET_ASIDE_TEXT);
    add(PreferenceStore::DiskFull, DISK_FULL_TEXT);
    add(PreferenceStore::ReadOnly, READ_ONLY_TEXT);
    add(PreferenceStore::Refused, REFUSED_TEXT);
    return text;
}

}  // namespace SaveProblems
