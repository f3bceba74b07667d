// The io tests' sample types and their registries, compiled once for every io test.
#include "engine/io/IoTestSupport.h"

namespace iotest {

void Probe::describe(Describer& d) {
    d.field("flag", flag);
    d.field("count", count, range(0, 10));
    d.field("speed", speed);
    d.field("precise", precise);
    d.field("label", label);
    d.field("v2", v2);
    d.field("v3", v3);
    d.field("v4", v4);
    d.field("rot", rot);
    d.field("color", color);
    d.field("curve", curve);
    d.field("list", list);
    d.field("words", words);
    d.field("mode", mode);
    d.field("target", target);
    d.field("peer", peer);
    d.field("many", many);
}

// Takes a snapshot of whether target was already set at this moment, so a link made later cannot
// change what a test reads from targetAtCreate.
void Probe::onCreate() {
    ++created;
    targetAtCreate = static_cast<bool>(target);
}

void Unsupported::describe(Describer& d) {
    d.field("weird", weird);
    d.field("fine", fine);
}

ComponentRegistry& testComponents() {
    // Built on the first call and returned by reference, so every caller shares this one registry
    // and anything added to it stays for later tests.
    static ComponentRegistry r = [] {
        ComponentRegistry c;
        c.add<Probe>();
        c.add<Other>();
        c.add<Linker>();
        c.add<Unsupported>();
        c.add<BoxCollider>();  // a real type whose sizes have a range
        return c;
    }();
    return r;
}

CodecRegistry& testCodecs() {
    static CodecRegistry r = [] {
        CodecRegistry c;
        addCoreCodecs(c);
        c.addEnum<Mode>("mode", {{"Calm", Mode::Calm}, {"Wild", Mode::Wild}});
        c.addHandle<Probe>();
        return c;
    }();
    return r;
}

// root_ is built from base_, so base_ has to be declared first in the class: members initialise in
// declaration order.
TempContent::TempContent() : base_("io"), root_(base_ / "content") {
    for (const char* d : {"scenes", "prefabs", "materials"}) std::filesystem::create_directories(root_ / d);
}

// The temporary stream closes at the end of the statement, so the text is on disk before a loader
// reads it. ofstream makes no folders, so relative must lie in one that exists.
void TempContent::write(const std::string& relative, const std::string& text) {
    std::ofstream(root_ / relative, std::ios::binary) << text;
}

std::shared_ptr<ContentLibrary> TempContent::library() const { return std::make_shared<ContentLibrary>(root_); }

SceneLoader TempContent::loader() const { return SceneLoader(library(), testComponents(), testCodecs()); }

}  // namespace iotest
