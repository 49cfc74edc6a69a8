// Level files written to hurt: nesting deep enough to blow a stack, more objects or moving bodies
// than a frame can carry, huge names and keys, a key written twice. Each gets short errors naming
// the file and the place.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/levels/LevelLoader.h"

using namespace wm;

namespace {

struct HostileLevel {
    const char* name;
    std::string (*text)();
    const char* message;  // part of the first error
    const char* place;    // the start of its place ("" for any)
};
// A case by its name in listings and failures (its bytes hold addresses).
void PrintTo(const HostileLevel& c, std::ostream* os) { *os << c.name; }

std::string DeepArrays() {
    return R"({"objects": [)" + std::string(100000, '[') + std::string(100000, ']') + "]}";
}

std::string ManyObjects() {
    std::string t = R"({"objects": [)";
    for (int i = 0; i < 9097; ++i) {
        if (i) t += ',';
        t += R"({"name": "o)";
        t += std::to_string(i);
        t += R"(", "shape": "box"})";
    }
    return t + "]}";
}

std::string LongShapeName() {
    return R"({"objects": [{"name": "a", "shape": ")" + std::string(100000, 'q') + R"("}]})";
}

std::string LongKey() {
    return R"({"objects": [{"name": "a", ")" + std::string(100000, 'k') + R"(": 1}]})";
}

std::string LongBadToken() {
    return R"({"objects": [{"name": ")" + std::string(100000, 'n') + "\x01" + R"("}]})";
}

// A level a designer could save by mistake: a key written twice (the last would win silently).
std::string DuplicatePosition() {
    return "{\"objects\": [\n"
           "  {\"name\": \"a\", \"shape\": \"box\",\n"
           "   \"position\": [0, 0, 1],\n"
           "   \"position\": [0, 0, 9]}\n"
           "]}";
}

// `n` boxes stacked up, each a rigid body the physics moves.
std::string StackedBoxes(int n) {
    std::string t = R"({"objects": [)";
    for (int i = 0; i < n; ++i) {
        if (i) t += ',';
        t += fmt::format(R"({{"name": "box{}", "shape": "box", "collider": "box", )"
                         R"("rigidbody": {{"mass": 0.4}}, "position": [0, {}, 10]}})",
                         i, i + 0.5);
    }
    return t + "]}";
}

const HostileLevel kLevels[] = {
    {"nested_arrays", DeepArrays, "nests deeper than 512 levels", ""},
    {"nine_thousand_objects", ManyObjects, "more than 1000 objects", ""},
    {"long_shape_name", LongShapeName, "unknown shape", ""},
    {"long_key", LongKey, "", ""},
    {"long_bad_token", LongBadToken, "bad JSON", ""},
    {"duplicate_key", DuplicatePosition, "duplicate key \"position\" (first on line 3)",
     "line 4, column 4"},
    {"sixty_five_moving_bodies", [] { return StackedBoxes(65); },
     "65 moving rigid bodies, more than 64", "/objects/64 [box64]"},
    {"nine_hundred_fifty_stacked_boxes", [] { return StackedBoxes(950); },
     "950 moving rigid bodies", "/objects/64"},
};

class HostileLevelFile : public ::testing::TestWithParam<HostileLevel> {};

TEST_P(HostileLevelFile, IsRefusedWithShortErrorsNamingTheFileAndPlace) {
    Debug::SetEcho(false);
    const std::string text = GetParam().text();
    std::vector<LevelError> errors;
    EXPECT_FALSE(ParseLevel(text, "Level 99.json", errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find(GetParam().message), std::string::npos)
        << errors[0].Text().substr(0, 400);
    EXPECT_EQ(errors[0].place.rfind(GetParam().place, 0), 0u) << errors[0].place;
    EXPECT_LE(errors.size(), 3u);
    for (const LevelError& e : errors) {
        EXPECT_EQ(e.file, "Level 99.json");
        EXPECT_FALSE(e.place.empty());
        // No more than 200 characters of the file in any message.
        EXPECT_LE(e.place.size(), 210u) << e.place.substr(0, 300);
        EXPECT_LE(e.message.size(), 400u) << e.message.substr(0, 500);
        EXPECT_EQ(e.message.find(std::string(201, text[text.size() / 2])), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLevelFile, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
