#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovrel {

using Json = nlohmann::json;

enum class ContentKind { Scene, Prefab, Material };

// The content files under one folder (scenes/, prefabs/, materials/), by name. Names are the stems of
// the .json files found in each folder; a name from anywhere else is only ever compared with that
// listing, never joined into a path. Parsed documents are kept, since shipped content does not change
// while the game runs.
class ContentLibrary {
public:
    // Format version of every content file this build reads (the "format" key at each root).
    static constexpr int kFormatVersion = 1;
    // Larger files are refused rather than read.
    static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

    explicit ContentLibrary(std::filesystem::path root);
    // The shipped content (paths::contentDir()), listed once.
    static std::shared_ptr<ContentLibrary> shipped();

    const std::filesystem::path& root() const { return root_; }
    std::vector<std::string> names(ContentKind kind) const;
    bool has(ContentKind kind, const std::string& name) const;
    // The file as errors show it, e.g. "content/scenes/Level1.json".
    std::string displayPath(ContentKind kind, const std::string& name) const;
    // The parsed document with its format version checked; throws ContentError.
    const Json& document(ContentKind kind, const std::string& name) const;

    static const char* folderOf(ContentKind kind);
    static const char* kindName(ContentKind kind);

    // Parses JSON text, refusing duplicate keys; throws ContentError naming `displayFile`.
    static Json parse(const std::string& text, const std::string& displayFile);
    // Checks the "format" key at the root of a parsed document.
    static void checkFormat(const Json& doc, const std::string& displayFile);

private:
    struct Entry {
        std::filesystem::path file;
        mutable std::shared_ptr<Json> doc;
        mutable std::string error;  // a cached failure, rethrown on every use
        mutable std::string errorPointer;
        mutable std::string errorMessage;
    };
    const Entry* entry(ContentKind kind, const std::string& name) const;

    std::filesystem::path root_;
    std::string shownRoot_;  // the folder's own name, as files are shown
    std::map<std::string, Entry> entries_[3];
};

}  // namespace tovrel
