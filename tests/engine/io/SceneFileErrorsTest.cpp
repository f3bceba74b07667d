/*
 * Feeds broken scene and prefab files to SceneLoader and checks the exact text of the error it
 * throws. cases() holds the table: file contents, written out or built with the small text
 * helpers, and the message expected for them. The single test walks the table, writes a case's
 * files into a new temporary content folder, parses the scene named Broken and compares the caught
 * ContentError. A parse ends at the error it throws, so a case should carry one fault; with two,
 * the message would depend on the loader's order of checking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IoTestSupport.h"
#include "engine/io/ContentError.h"

using namespace iotest;

namespace {

// One row of the table. Rows are filled by position with plain braces, so reordering these members
// changes what the rows mean.
struct BrokenCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, text; the scene is "Broken"
    // The whole error text: the file, then a JSON pointer where there is one, then the fault.
    // Rewording a loader message means changing it here too.
    std::string message;
};

// Wraps object texts in an otherwise valid scene, so a row shows just the object at fault. The
// caller writes the commas between objects; the first is then at /objects/0, the second at
// /objects/1.
std::string sceneWith(const std::string& objects) { return R"({"format": 1, "objects": [)" + objects + "]}"; }

// Builds a chain of `depth` objects named N, each the only child of the one before, with a Leaf
// innermost: depth + 1 levels in all. nested(0) is the bare Leaf, and the nested(40) used below
// has 41 levels, well past the 32 allowed.
std::string nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += R"({"name": "N", "children": [)";
        close += "]}";
    }
    return open + R"({"name": "Leaf"})" + close;
}

// Messages name a file from the content folder down, without the temporary directory above it.
// That lets a fixed text match although the directory is new for each case.
const std::string kFile = "content/scenes/Broken.json";

// Writes a pointer step many times over. The row with 200 brackets under "comment" needs it: the
// root object is level 1, the array at /comment level 2, and 127 steps of /0 lead to level 129,
// the first beyond the limit of 128.
std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// A fault inside a prefab is reported under the prefab's file, with a pointer from that prefab's
// own root, so without an /objects part. A fault in an override belongs to the file that places
// the prefab. Keys are escaped as JSON pointers require, '~' as ~0 and '/' as ~1: a/b~c becomes
// a~1b~0c, and the override Kid/Probe.speed becomes Kid~1Probe.speed. Faults of the file as a
// whole, such as missing "objects", have no pointer.
std::vector<BrokenCase> cases() {
    // Numbers that are too big fail at different stages. 1e999 exceeds even a double and fails
    // while the text is parsed; 1e39 is a valid double but beyond a float's limit of about 3.4e38;
    // 3e38 fits a float and is stopped by the range of its field. References are looked up in the
    // scope of the file that writes them: prefab P cannot reach the scene's HUD, while an override
    // in the scene is searched among the scene's objects. The cycle is reported in B.json, where
    // the placement that closes it stands.
    return {
        {"not JSON", {{"scenes/Broken.json", "{\"format\": 1,"}},
         kFile + ": not valid JSON: parse error at line 1, column 14: syntax error while parsing object key - unexpected "
                 "end of input; expected string literal"},
        {"key given twice", {{"scenes/Broken.json", R"({"format": 1, "objects": [{"name": "A", "name": "B"}]})"}},
         kFile + ": /objects/0/name: key given twice"},
        {"no format", {{"scenes/Broken.json", R"({"objects": []})"}}, kFile + ": /format: missing format version"},
        {"future format", {{"scenes/Broken.json", R"({"format": 2, "objects": []})"}},
         kFile + ": /format: format version 2 is not supported (this build reads 1)"},
        {"root not an object", {{"scenes/Broken.json", "[]"}}, kFile + ": expected a JSON object at the root"},
        {"no objects", {{"scenes/Broken.json", R"({"format": 1})"}}, kFile + ": a scene needs \"objects\""},
        {"unknown scene key", {{"scenes/Broken.json", R"({"format": 1, "objects": [], "gravity": 3})"}},
         kFile + ": /gravity: unknown key \"gravity\" in a scene (expected format, objects, physicsStep, bounds, comment)"},
        {"physics step out of range", {{"scenes/Broken.json", R"({"format": 1, "objects": [], "physicsStep": 0})"}},
         kFile + ": /physicsStep: 0 is outside the range 0.001 to 0.1"},
        {"bounds turned inside out",
         {{"scenes/Broken.json", R"({"format": 1, "objects": [], "bounds": {"min": [0, 0, 0], "max": [10, -1, 10]}})"}},
         kFile + ": /bounds: the bounds' \"min\" must lie below \"max\" on every axis"},
        {"bounds without a corner", {{"scenes/Broken.json", R"({"format": 1, "objects": [], "bounds": {"min": [0, 0, 0]}})"}},
         kFile + ": /bounds: the bounds need \"max\""},
        {"object without name", {{"scenes/Broken.json", sceneWith(R"({"tag": "x"})")}},
         kFile + ": /objects/0: an object needs a \"name\""},
        {"name with slash", {{"scenes/Broken.json", sceneWith(R"({"name": "a/b"})")}},
         kFile + ": /objects/0/name: a name cannot contain '/' (paths use it), got \"a/b\""},
        {"unknown object key", {{"scenes/Broken.json", sceneWith(R"({"name": "A", "colour": 1})")}},
         kFile + ": /objects/0/colour: unknown key \"colour\" in an object (expected name, tag, layer, active, transform, "
                 "components, children, comment)"},
        {"layer out of range", {{"scenes/Broken.json", sceneWith(R"({"name": "A", "layer": 32})")}},
         kFile + ": /objects/0/layer: 32 is outside the range 0 to 31"},
        {"bad position", {{"scenes/Broken.json", sceneWith(R"({"name": "A", "transform": {"position": [1, 2]}})")}},
         kFile + ": /objects/0/transform/position: expected an array of 3 numbers, got an array of 2"},
        {"unknown component type", {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Nope"}]})")}},
         kFile + ": /objects/0/components/0/type: unknown component type \"Nope\""},
        {"component without type", {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"speed": 1}]})")}},
         kFile + ": /objects/0/components/0: a component needs a \"type\""},
        {"unknown field", {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Other", "amout": 1}]})")}},
         kFile + ": /objects/0/components/0/amout: unknown field \"amout\" of Other (its fields: amount)"},
        {"string for a number",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "speed": "fast"}]})")}},
         kFile + ": /objects/0/components/0/speed: expected a number, got a string"},
        {"fraction for a whole number",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "count": 2.5}]})")}},
         kFile + ": /objects/0/components/0/count: expected a whole number, got 2.5"},
        {"number outside its range",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "count": 11}]})")}},
         kFile + ": /objects/0/components/0/count: 11 is outside the range 0 to 10"},
        {"number not finite",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "precise": 1e999}]})")}},
         kFile + ": /objects/0/components/0/precise: number overflow parsing '1e999'"},
        {"nesting too deep under a comment",
         {{"scenes/Broken.json", R"({"format": 1, "objects": [], "comment": )" + std::string(200, '[') + std::string(200, ']') + "}"}},
         kFile + ": /comment" + repeated("/0", 127) + ": nested more than 128 levels deep"},
        {"scale too large for the physics",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "transform": {"scale": 3e38}})")}},
         kFile + ": /objects/0/transform/scale: 3e+38 is outside the range -10000 to 10000"},
        {"position far outside the world",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "transform": {"position": [0, 1e25, 0]}})")}},
         kFile + ": /objects/0/transform/position/1: 1e+25 is outside the range -100000 to 100000"},
        {"rotation with a text in it",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "transform": {"rotation": [0, 90, "z"]}})")}},
         kFile + ": /objects/0/transform/rotation/2: expected a number, got a string"},
        {"collider larger than any level",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "BoxCollider", "size": [1, 3e38, 1]}]})")}},
         kFile + ": /objects/0/components/0/size/1: 3e+38 is outside the range 0 to 10000"},
        {"number too large for a float",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "speed": 1e39}]})")}},
         kFile + ": /objects/0/components/0/speed: 1e+39 is too large for a single-precision number"},
        {"bad list element",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "list": [1, "x"]}]})")}},
         kFile + ": /objects/0/components/0/list/1: expected a number, got a string"},
        {"bad colour text",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "color": "#12345"}]})")}},
         kFile + ": /objects/0/components/0/color: expected a colour as [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\", got "
                 "\"#12345\""},
        {"negative colour",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "color": [1, -1, 0]}]})")}},
         kFile + ": /objects/0/components/0/color/1: colour components cannot be negative, got -1"},
        {"unknown enum value",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "mode": "Angry"}]})")}},
         kFile + ": /objects/0/components/0/mode: expected one of \"Calm\", \"Wild\", got \"Angry\""},
        {"bad curve key",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "curve": [[0, 1], [1]]}]})")}},
         kFile + ": /objects/0/components/0/curve/1: expected a key as [time, value] or [time, value, inTangent, "
                 "outTangent], got an array of 1"},
        {"field type without a codec",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Unsupported", "weird": 1}]})")}},
         kFile + ": /objects/0/components/0/weird: field \"weird\" of Unsupported has the type iotest::Weird, which content "
                 "files cannot hold yet"},
        {"reference not a path",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "target": 3}]})")}},
         kFile + ": /objects/0/components/0/target: expected a path like \"HUD/Chronometer\" or null, got a number"},
        {"reference to nothing",
         {{"scenes/Broken.json",
           sceneWith(R"({"name": "HUD", "children": [{"name": "Clock"}], "components": [{"type": "Probe", "target": "HUD/Clok"}]})")}},
         kFile + ": /objects/0/components/0/target: no object \"Clok\" in \"HUD\" (children: Clock)"},
        {"reference to a missing root",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "many": ["A", "B"]}]})")}},
         kFile + ": /objects/0/components/0/many/1: no object \"B\" in the scene (objects: A)"},
        {"reference that is ambiguous",
         {{"scenes/Broken.json",
           sceneWith(R"({"name": "A", "components": [{"type": "Probe", "target": "B"}]}, {"name": "B"}, {"name": "B"})")}},
         kFile + ": /objects/0/components/0/target: \"B\" is ambiguous: 2 objects named \"B\" in the scene"},
        {"reference to the wrong component",
         {{"scenes/Broken.json",
           sceneWith(R"({"name": "A", "components": [{"type": "Probe", "peer": "B"}]}, {"name": "B", "components": [{"type": "Other"}]})")}},
         kFile + ": /objects/0/components/0/peer: \"B\" has no Probe component"},
        {"nesting too deep", {{"scenes/Broken.json", sceneWith(nested(40))}},
         kFile + ": /objects/0" + [] {
             // The pointer names the first object that is too deep. /objects/0 is level 1, so 32
             // steps of /children/0 lead to level 33. If the limit changes, this count and the
             // number in the message change with it.
             std::string p;
             for (int i = 0; i < 32; ++i) p += "/children/0";
             return p;
         }() + ": objects are nested deeper than 32 levels"},
        {"missing prefab", {{"scenes/Broken.json", sceneWith(R"({"prefab": "Ghost"})")}, {"prefabs/Real.json", R"({"format": 1, "name": "Real"})"}},
         kFile + ": /objects/0/prefab: no prefab named \"Ghost\" (prefabs: Real)"},
        {"prefab cycle",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "A"})")},
          {"prefabs/A.json", R"({"format": 1, "name": "A", "children": [{"prefab": "B"}]})"},
          {"prefabs/B.json", R"({"format": 1, "name": "B", "children": [{"prefab": "A"}]})"}},
         "content/prefabs/B.json: /children/0/prefab: prefab cycle: A -> B -> A"},
        {"prefabs placing each other ten times over", [] {
             // A few small files that expand enormously: the scene places Fan0, and each of Fan0
             // to Fan6 places the next one ten times. In full that is 1 + 10 + 100 and so on up to
             // 10,000,000, or 11,111,111 objects. There is no cycle and the depth is just 8, so
             // the count of objects is what has to stop it.
             std::vector<std::pair<std::string, std::string>> files{{"scenes/Broken.json", sceneWith(R"({"prefab": "Fan0"})")}};
             // The expected message comes from Fan7 with the full chain, so the walk follows one
             // branch to its end before the next. Counted level by level, 100,000 would already be
             // passed among the Fan5 objects, with 111,111 up to there.
             for (int i = 0; i < 8; ++i) {
                 std::string children;
                 // The test on i leaves Fan7 without children, since there is no Fan8 and a
                 // missing prefab would be a different fault. The first entry gets no comma, which
                 // keeps the list valid JSON.
                 for (int k = 0; i < 7 && k < 10; ++k)
                     children += std::string(k ? ", " : "") + "{\"prefab\": \"Fan" + std::to_string(i + 1) + "\"}";
                 files.emplace_back("prefabs/Fan" + std::to_string(i) + ".json",
                                    R"({"format": 1, "name": "Fan)" + std::to_string(i) + R"(", "children": [)" + children + "]}");
             }
             // The rows are one braced list, which cannot hold a loop, so the files come from a
             // lambda called on the spot.
             return files;
         }(),
         "content/prefabs/Fan7.json: the scene expands to more than 100000 objects (placing prefabs Fan0 -> Fan1 -> "
         "Fan2 -> Fan3 -> Fan4 -> Fan5 -> Fan6 -> Fan7)"},
        {"fault inside a prefab",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P"})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "components": [{"type": "Other", "amount": true}]})"}},
         "content/prefabs/P.json: /components/0/amount: expected a number, got a boolean"},
        {"prefab reference outside the prefab",
         {{"scenes/Broken.json", sceneWith(R"({"name": "HUD"}, {"prefab": "P"})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "components": [{"type": "Probe", "target": "HUD"}]})"}},
         "content/prefabs/P.json: /components/0/target: no object \"HUD\" in prefab P (children: none)"},
        {"override of a missing component",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P", "overrides": {"Kid/Probe.speed": 2}})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "children": [{"name": "Kid", "components": [{"type": "Other"}]}]})"}},
         kFile + ": /objects/0/overrides/Kid~1Probe.speed: no Probe component on \"Kid\" of prefab P (components: Other)"},
        {"override of a missing object",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P", "overrides": {"Kd/Other.amount": 2}})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "children": [{"name": "Kid"}]})"}},
         kFile + ": /objects/0/overrides/Kd~1Other.amount: no object \"Kd\" in prefab P (children: Kid)"},
        {"override with a wrong value",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P", "overrides": {"Other": {"amount": "lots"}}})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "components": [{"type": "Other"}]})"}},
         kFile + ": /objects/0/overrides/Other/amount: expected a number, got a string"},
        {"override of an unknown field",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P", "overrides": {"Other.amont": 1}})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "components": [{"type": "Other"}]})"}},
         kFile + ": /objects/0/overrides/Other.amont: unknown field \"amont\" of Other (its fields: amount)"},
        // The pointer is grown and cut back as the walk goes: faults after a placed prefab, a list or
        // a child still name their own place.
        {"fault in an object after a placed prefab",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P"}, {"name": "B", "layer": 99})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "children": [{"name": "Kid", "layer": 3}]})"}},
         kFile + ": /objects/1/layer: 99 is outside the range 0 to 31"},
        {"fault after a list in the same component",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "list": [1, 2, 3], "speed": "x"}]})")}},
         kFile + ": /objects/0/components/0/speed: expected a number, got a string"},
        {"fault in a placement's own child",
         {{"scenes/Broken.json",
           sceneWith(R"({"prefab": "P", "children": [{"name": "C"}, {"name": "D", "components": [{"type": "Other", "amount": "x"}]}]})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "children": [{"name": "Kid"}]})"}},
         kFile + ": /objects/0/children/1/components/0/amount: expected a number, got a string"},
        {"fault in a placement's transform",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P", "transform": {"scale": [1, "x", 1]}})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P"})"}},
         kFile + ": /objects/0/transform/scale/1: expected a number, got a string"},
        {"fault deep inside a prefab placed in a prefab",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A"}, {"prefab": "Outer"})")},
          {"prefabs/Outer.json", R"({"format": 1, "name": "O", "children": [{"name": "X"}, {"prefab": "Inner"}]})"},
          {"prefabs/Inner.json", R"({"format": 1, "name": "I", "children": [{"name": "Y", "children": [{"name": "Z", "active": 1}]}]})"}},
         "content/prefabs/Inner.json: /children/0/children/0/active: expected true or false, got a number"},
        {"field name that needs escaping",
         {{"scenes/Broken.json", sceneWith(R"({"name": "A", "components": [{"type": "Other", "a/b~c": 1}]})")}},
         kFile + ": /objects/0/components/0/a~1b~0c: unknown field \"a/b~c\" of Other (its fields: amount)"},
        {"reference to nothing after a placed prefab",
         {{"scenes/Broken.json",
           sceneWith(R"({"prefab": "P"}, {"name": "B", "components": [{"type": "Other"}, {"type": "Probe", "many": ["B", "Q"]}]})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P"})"}},
         kFile + ": /objects/1/components/1/many/1: no object \"Q\" in the scene (objects: P, B)"},
        {"override reference to nothing",
         {{"scenes/Broken.json", sceneWith(R"({"prefab": "P", "overrides": {"Probe.target": "Nowhere"}})")},
          {"prefabs/P.json", R"({"format": 1, "name": "P", "components": [{"type": "Probe"}]})"}},
         kFile + ": /objects/0/overrides/Probe.target: no object \"Nowhere\" in the scene (objects: P)"},
    };
}

// Parsing alone has to find the fault; nothing is built from the scene. The lists of known keys,
// fields and names are part of the compared text, so adding a field to Other, say, changes several
// expected messages.
TEST(SceneFileErrors, EachFaultNamesFileAndPointer) {
    for (const BrokenCase& c : cases()) {
        // Adds the row's label to failures in this round, which would otherwise all point at the
        // same few lines.
        SCOPED_TRACE(c.what);
        // A new folder per case, because some messages list what exists: with files left from an
        // earlier row, "(prefabs: Real)" would name more than Real.
        TempContent content;
        for (auto& [path, text] : c.files) content.write(path, text);
        SceneLoader loader = content.loader();
        // Just ContentError is caught. An exception of another type would leave the test body, and
        // the rows after it would go untested.
        try {
            loader.parseScene("Broken");
            // Recorded without leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "loaded without an error";
        } catch (const ContentError& e) {
            // Equality, not a search for a part, also catches a pointer with a step too many or
            // words added at the end.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
