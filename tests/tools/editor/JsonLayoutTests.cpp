/*
 * Checks that saving an edited JSON document keeps its text around the edit. One table pairs a
 * source text with an edit and the exact bytes expected, and a single loop parses, edits, writes
 * and compares them. A second test pins how floats are spelled as JSON numbers.
 */
#include <gtest/gtest.h>

#include "tools/editor/JsonLayout.h"

namespace editor {
namespace {

struct LayoutCase {
    const char* what;
    const char* text;
    // A plain function pointer is enough because the edits capture nothing.
    void (*edit)(Json&);
    const char* expected;
};

// A save rewrites only what changed, in the spacing the file already uses.
TEST(JsonLayout, KeepsTheFileLayoutAroundAChange) {
    const LayoutCase cases[] = {
        {"nothing changed: the same bytes", "{\n  \"a\":  [1,2.50],\n\n  \"b\": \"x\"\n}\n",
         [](Json&) {}, "{\n  \"a\":  [1,2.50],\n\n  \"b\": \"x\"\n}\n"},
        {"one number in a list on its own lines",
         "{\n \"p\": [\n  0,\n  0.4,\n  6.2\n ],\n \"q\": 1.50\n}", [](Json& j) { j["p"][2] = 3; },
         "{\n \"p\": [\n  0,\n  0.4,\n  3\n ],\n \"q\": 1.50\n}"},
        {"a key added to a compact object", "{ \"type\": \"M\", \"k\": [0.8, 0.7] }",
         [](Json& j) {
             j["z"] = Json::array({1, 2});
         },
         "{ \"type\": \"M\", \"k\": [0.8, 0.7], \"z\": [1, 2] }"},
        {"a new object in an indented list",
         "{\n \"children\": [\n  {\n   \"name\": \"A\"\n  }\n ]\n}",
         [](Json& j) {
             j["children"].push_back({{"name", "B"}, {"layer", 10}});
         },
         "{\n \"children\": [\n  {\n   \"name\": \"A\"\n  },\n  {\n   \"name\": \"B\",\n   "
         "\"layer\": 10\n  }\n ]\n}"},
        {"a member removed", "{\"a\": 1, \"b\": 2, \"c\": 3}", [](Json& j) { j.erase("b"); },
         "{\"a\": 1, \"c\": 3}"},
        {"keys keep their order when one changes", "{\"z\": 1, \"a\": {\"y\": true, \"x\": \"s\"}}",
         [](Json& j) { j["a"]["y"] = false; }, "{\"z\": 1, \"a\": {\"y\": false, \"x\": \"s\"}}"},
    };
    for (const LayoutCase& c : cases) {
        const Json original = Json::parse(c.text);
        // The edit runs on a copy, since the writer is handed the values from both before and
        // after it.
        Json updated = original;
        c.edit(updated);
        const std::string written = WriteKeepingLayout(c.text, original, updated);
        EXPECT_EQ(written, c.expected) << c.what;
        // Reading the result back catches an expected text that does not mean the same as the
        // edited value.
        EXPECT_EQ(Json::parse(written), updated) << c.what;
    }
}

TEST(JsonLayout, FloatsInTheirShortestSpelling) {
    EXPECT_EQ(FloatToJson(0.4f).dump(), "0.4");
    EXPECT_EQ(FloatToJson(3.0f).dump(), "3");
    EXPECT_EQ(FloatToJson(-0.05f).dump(), "-0.05");
    // A third has no short decimal form, so this checks that the float survives the trip through
    // double, not its text.
    EXPECT_EQ(static_cast<float>(FloatToJson(1.0f / 3).get<double>()), 1.0f / 3);
}

}  // namespace
}  // namespace editor
