/*
 * Lists the JSON files of each content folder once, at construction, and parses a document only
 * when it is first asked for. Lookups go through entry(), which searches that listing, and
 * document() then reads, parses and checks the format version. Its result, a document or a content
 * error, is stored in the entry, so later calls for that name neither read nor parse the file
 * again.
 */
#include "engine/io/ContentLibrary.h"


#include "engine/io/ContentError.h"
#include "engine/io/FieldCodec.h"
#include "engine/services/Paths.h"
#include "engine/services/StrictJson.h"

namespace tovrel {


ContentLibrary::ContentLibrary(std::filesystem::path root) : root_(std::move(root)) {
    shownRoot_ = root_.filename().string();
    // A root written with a trailing slash, such as "content/", has an empty filename, so the name
    // comes from its parent path, giving "content".
    if (shownRoot_.empty()) shownRoot_ = root_.parent_path().filename().string();
    for (ContentKind kind : {ContentKind::Scene, ContentKind::Prefab, ContentKind::Material}) {
        // With an error code instead of exceptions, a folder that is missing or can't be opened
        // just leaves its kind with no names.
        std::error_code ec;
        std::filesystem::directory_iterator it(root_ / folderOf(kind), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const auto& p = it->path();
            // The stem of "NAME.json"; a file named just ".json" has no extension, as path::extension says.
            const std::string& file = p.native();
            // For "materials/Red.json" nameAt is 10 and the size 18, so the name part has 8
            // characters and the stem is the 3 before ".json": "Red". Without a slash, rfind gives
            // npos and adding 1 wraps to 0, the start of the string.
            const size_t nameAt = file.rfind('/') + 1;
            constexpr std::string_view kExt = ".json";
            if (file.size() - nameAt <= kExt.size() || !std::string_view(file).ends_with(kExt)) continue;
            std::error_code fe;
            if (!it->is_regular_file(fe)) continue;
            // The enum value indexes entries_, so a new ContentKind needs a larger array as well
            // as a place in the constructor's list.
            entries_[static_cast<int>(kind)][file.substr(nameAt, file.size() - nameAt - kExt.size())].file = p;
        }
    }
}

std::shared_ptr<ContentLibrary> ContentLibrary::shipped() {
    // Kept to the process's end and never taken apart: the parsed documents are thousands of
    // small blocks to free, and nothing of them is written anywhere.
    static const auto* lib = new std::shared_ptr<ContentLibrary>(std::make_shared<ContentLibrary>(paths::contentDir()));
    return *lib;
}

const char* ContentLibrary::folderOf(ContentKind kind) {
    switch (kind) {
        case ContentKind::Scene: return "scenes";
        case ContentKind::Prefab: return "prefabs";
        case ContentKind::Material: return "materials";
    }
    return "";
}

const char* ContentLibrary::kindName(ContentKind kind) {
    switch (kind) {
        case ContentKind::Scene: return "scene";
        case ContentKind::Prefab: return "prefab";
        case ContentKind::Material: return "material";
    }
    return "";
}

std::vector<std::string> ContentLibrary::names(ContentKind kind) const {
    std::vector<std::string> out;
    // The map is ordered by key, so names come out sorted whatever order the directory gave.
    for (auto& [name, e] : entries_[static_cast<int>(kind)]) out.push_back(name);
    return out;
}

bool ContentLibrary::has(ContentKind kind, const std::string& name) const { return entry(kind, name) != nullptr; }

const ContentLibrary::Entry* ContentLibrary::entry(ContentKind kind, const std::string& name) const {
    auto& map = entries_[static_cast<int>(kind)];
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

std::string ContentLibrary::displayPath(ContentKind kind, const std::string& name) const {
    return shownRoot_ + "/" + folderOf(kind) + "/" + name + ".json";
}

Json ContentLibrary::parse(const std::string& text, const std::string& displayFile) {
    Json doc;
    strict_json::Failure failure;
    if (!strict_json::parse(text, doc, failure)) throw ContentError(displayFile, failure.pointer, failure.message);
    return doc;
}

void ContentLibrary::checkFormat(const Json& doc, const std::string& displayFile) {
    if (!doc.is_object()) throw ContentError(displayFile, "", "expected a JSON object at the root");
    auto it = doc.find("format");
    if (it == doc.end()) throw ContentError(displayFile, "/format", "missing format version");
    // A number stored as floating point fails here even when its value is whole, so the get<long
    // long> below never truncates.
    if (!it->is_number_integer()) throw ContentError(displayFile, "/format", "format version must be a whole number");
    if (it->get<long long>() != kFormatVersion)
        throw ContentError(displayFile, "/format",
                           "format version " + std::to_string(it->get<long long>()) + " is not supported (this build reads " +
                               std::to_string(kFormatVersion) + ")");
}

const Json& ContentLibrary::document(ContentKind kind, const std::string& name) const {
    const Entry* e = entry(kind, name);
    // Once set, doc is not replaced, so the returned reference holds for as long as the library
    // does.
    if (e && e->doc) return *e->doc;
    std::string shown = displayPath(kind, name);
    if (!e) throw ContentError(shown, "", std::string("no such ") + kindName(kind));
    if (!e->error.empty()) throw ContentError(shown, e->errorPointer, e->errorMessage);
    try {
        std::string text, why;
        if (!strict_json::readFile(e->file, kMaxFileBytes, text, why)) throw ContentError(shown, "", why);
        auto doc = std::make_shared<Json>(parse(text, shown));
        checkFormat(*doc, shown);
        // Stored only after checkFormat passes, so a cached document needs no second check.
        e->doc = std::move(doc);
    } catch (const ContentError& err) {
        // A non-empty error marks the entry as failed. An unknown name has no entry, so its error
        // is made anew on each call.
        e->error = err.what();
        e->errorPointer = err.pointer();
        e->errorMessage = err.message();
        throw;
    }
    return *e->doc;
}

}  // namespace tovrel
