/*
 * Takes level JSON through the stages of loading and checks what comes out. ParseLevel turns text
 * into a level description or a list of errors, and BuildLevel turns that description into game
 * objects inside a ConstructionScope. Later tests work on files in a temporary folder, checking
 * the level rules, the numbering of the files and how long meshes are kept. Several tests start
 * from the one good level text and swap a single piece of it, so an edit to that text can break
 * them. Built objects live in the fixture's engine, and its Frame call completes their
 * destruction.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/Jumper.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/Rotation.h"
#include "game/gameplay/Skins.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelRules.h"
#include "tests/support/Harness.h"

using namespace wm;
using wm::test::TempDir;

namespace {

// Puts one error on each line, for two uses: printed when an assertion fails, and searched with
// find where a check returns several errors at once.
std::string Errors(const std::vector<LevelError>& errors) {
    std::string s;
    for (auto& e : errors) s += e.Text() + "\n";
    return s;
}

// An ofstream does not create folders, so the parent comes first. The stream is a temporary that
// closes at the end of its statement, so the text is written out before the caller reads the file.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// One spot with a walking animal, a spinner and a parade ground: enough to reach every kind
// of setting and reference.
const char* kGood = R"({
  "objects": [
    {"name": "Floor", "model": "Track", "size": [6, 1, 20], "position": [0, -0.5, 5], "collider": "box"},
    {"name": "Animals", "children": [
      {"name": "Spot1", "position": [1, 0, 4],
       "behaviours": [{"type": "AnimalsController", "_Walk": true, "_Speed": 2.5,
                       "_Animator": "Model", "_Point1": "P1", "_Point2": "/Animals/Spot1/P2"}],
       "children": [{"name": "Model", "behaviours": [{"type": "Animal", "AnimalEnum": "Zebra"}]},
                    {"name": "P1", "position": [-2, 0, 0]}, {"name": "P2", "position": [2, 0, 0]}]}
    ]},
    {"name": "Spinner", "tag": "Obstacle", "shape": "box", "size": [4, 0.3, 0.3], "position": [0, 0.5, 9],
     "material": {"color": "lethal", "pattern": "stripes", "patternColor": "white"},
     "collider": {"kind": "box", "trigger": true},
     "behaviours": [{"type": "Rotation", "_Y": true, "_Speed": 90}, {"type": "Obstacle"}]},
    {"name": "Pad", "shape": "wedge", "size": [2, 0.3, 1.5], "position": [0, 0.15, 12], "collider": "convex",
     "material": {"color": "#4C6EF5", "pattern": "chevrons"},
     "behaviours": [{"type": "Jumper", "_ScrollSpeed": 0.8, "_Material": "."}]},
    {"name": "ParadeGround", "model": "ParadeGround", "position": [0, -0.15, 20],
     "children": [{"name": "Hidden", "active": false}]},
    {"name": "LevelManager", "behaviours": [{"type": "LevelManager", "LastPlace": "ParadeGround"}]}
  ]
})";

class LoaderTest : public ::testing::Test {
  protected:
    LoaderTest() { Debug::SetEcho(false); }
    // googletest creates a new fixture for each test, so no test sees objects that another one
    // left in the scene.
    Engine engine;
};

TEST_F(LoaderTest, BuildsObjectsModelPartsSettingsAndReferences) {
    std::vector<LevelError> errors;
    auto level = ParseLevel(kGood, "good.json", errors);
    ASSERT_TRUE(level) << Errors(errors);
    GameObject* root = nullptr;
    {
        // Inside the scope the new components are not yet awakened, so the check of awakened() has
        // to sit within these braces.
        ConstructionScope scope;
        root = BuildLevel(*level, engine.activeScene(), nullptr, errors);
        ASSERT_TRUE(root) << Errors(errors);
        // Settings are in place before Awake: nothing has started yet.
        auto* spot = root->transform().Find("Animals/Spot1")->GetComponent<AnimalsController>();
        ASSERT_TRUE(spot);
        EXPECT_FALSE(spot->awakened());
        EXPECT_TRUE(spot->_Walk);
        EXPECT_FLOAT_EQ(spot->_Speed, 2.5f);
        // "P1" is looked up from the object that carries the behaviour, while the leading slash of
        // "/Animals/Spot1/P2" starts at the level's root. Both forms must land on children of
        // Spot1.
        EXPECT_EQ(spot->_Point1.Get(), root->transform().Find("Animals/Spot1/P1"));
        EXPECT_EQ(spot->_Point2.Get(), root->transform().Find("Animals/Spot1/P2"));
        ASSERT_TRUE(spot->_Animator);
        // The setting names the object "Model", but the field gives that object's Animal
        // component: the field's type decides what is fetched from the named object.
        EXPECT_EQ(spot->_Animator->AnimalEnum, AnimalEnum::Zebra);
    }
    // The root takes its name from the file name passed to ParseLevel, without the extension.
    EXPECT_EQ(root->name(), "good");

    // The parade ground's slots come from its model, before the file's own children.
    GameObject& ground = root->transform().Find("ParadeGround")->gameObject();
    // Five slots from the model plus the one child in the text, "Hidden", make six, so "Hidden"
    // sits at index 5.
    ASSERT_EQ(ground.transform().childCount(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ground.transform().GetChild(i)->gameObject().name(), "Slot" + std::to_string(i));
    EXPECT_FALSE(ground.transform().GetChild(5)->gameObject().activeSelf());
    auto* lm = root->GetComponentInChildren<LevelManager>();
    ASSERT_TRUE(lm);
    // "ParadeGround" is no child of the LevelManager object but stands beside it, so a plain name
    // can also reach outside the object that holds the reference.
    EXPECT_EQ(lm->LastPlace.Get(), &ground);

    GameObject& spinner = root->transform().Find("Spinner")->gameObject();
    EXPECT_EQ(spinner.tag(), "Obstacle");
    auto* rot = spinner.GetComponent<Rotation>();
    ASSERT_TRUE(rot);
    EXPECT_TRUE(rot->_Y);
    EXPECT_FLOAT_EQ(rot->_Speed, 90.f);
    auto* box = spinner.GetComponent<BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isTrigger);
    // The collider's JSON gives only a kind and a trigger flag.
    EXPECT_EQ(box->size, (Vec3{4, 0.3f, 0.3f}));  // sized from the shape
    auto* mr = spinner.GetComponent<MeshRenderer>();
    ASSERT_TRUE(mr);
    EXPECT_EQ(mr->material.pattern, SurfacePattern::Stripes);

    GameObject& pad = root->transform().Find("Pad")->gameObject();
    auto* convex = pad.GetComponent<ConvexCollider>();
    ASSERT_TRUE(convex);
    EXPECT_EQ(convex->points.size(), 6u);  // the wedge's corners
    // The path "." means the object itself, here fetched as its MeshRenderer.
    EXPECT_EQ(pad.GetComponent<Jumper>()->_Material.Get(), pad.GetComponent<MeshRenderer>());

    // The floor's collider is the model's box; water parts get the water material.
    auto* floor = root->transform().Find("Floor")->GetComponent<BoxCollider>();
    ASSERT_TRUE(floor);
    EXPECT_NEAR(floor->size.z, 20.f, 1e-3);
}

TEST_F(LoaderTest, ErrorsNameTheFileAndThePlace) {
    // Each case breaks the good level in one place.
    struct Case {
        const char* what;
        // Only the first occurrence is replaced, so the text must be long enough to hit the
        // intended spot: "_Speed" alone would match the animal's setting before the spinner's.
        std::string from, to;  // replacement in kGood
        // A path of keys and zero-based indices into the JSON, then the object's path by name in
        // brackets. For instance /objects/1/children/0/children/0 is Animals, its first child
        // Spot1, and that one's first child Model.
        std::string place;     // expected in LevelError::place
        std::string message;   // expected in LevelError::message
    };
    // Indices and positions follow the good level's layout, so moving an object there means
    // updating them here. In the broken JSON case the doubled comma is on the text's 18th line,
    // and the second comma is its 82nd character, both counted from one. The entry replaced by 42
    // has no name, so its place carries no brackets.
    const Case cases[] = {
        {"unknown behaviour", R"("type": "Rotation")", R"("type": "Rotator")",
         "/objects/2/behaviours/0/type [Spinner]", "unknown behaviour \"Rotator\""},
        {"unknown setting", R"("_Speed": 90)", R"("_speed": 90)",
         "/objects/2/behaviours/0/_speed [Spinner]", "unknown setting \"_speed\" of Rotation"},
        {"wrong type: text for a float", R"("_Speed": 2.5)", R"("_Speed": "slow")",
         "/objects/1/children/0/behaviours/0/_Speed [Animals/Spot1]", "_Speed of type float"},
        {"wrong type: number for a bool", R"("_Walk": true)", R"("_Walk": 1)",
         "/objects/1/children/0/behaviours/0/_Walk [Animals/Spot1]", "_Walk of type bool"},
        {"wrong type: bad vector", R"("position": [1, 0, 4])", R"("position": [1, 0])",
         "/objects/1/children/0/position [Animals/Spot1]", "expected [x, y, z]"},
        {"bad reference", R"("_Point1": "P1")", R"("_Point1": "P9")",
         "/objects/1/children/0/behaviours/0/_Point1 [Animals/Spot1]", "\"P9\" names no object"},
        {"bad root reference", R"("/Animals/Spot1/P2")", R"("/Animals/Spot2/P2")",
         "/objects/1/children/0/behaviours/0/_Point2 [Animals/Spot1]", "names no object"},
        {"unknown enumeration value", R"("Zebra")", R"("Unicorn")",
         "/objects/1/children/0/children/0/behaviours/0/AnimalEnum [Animals/Spot1/Model]",
         "cannot be \"Unicorn\""},
        {"unknown key", R"("collider": "convex")", R"("colider": "convex")",
         "/objects/3/colider [Pad]", "unknown key \"colider\""},
        {"unknown tag", R"("tag": "Obstacle")", R"("tag": "Obstacles")", "/objects/2/tag [Spinner]",
         "unknown tag \"Obstacles\""},
        {"unknown model", R"("model": "Track")", R"("model": "Trak")", "/objects/0/model [Floor]",
         "unknown model \"Trak\""},
        {"unknown colour", R"("color": "lethal")", R"("color": "lethalRed")",
         "/objects/2/material/color [Spinner]", "unknown colour \"lethalRed\""},
        {"not an object",
         R"({"name": "LevelManager", "behaviours": [{"type": "LevelManager", "LastPlace": "ParadeGround"}]})",
         "42", "/objects/5", "expected an object, got 42"},
        {"broken JSON", R"("position": [0, -0.15, 20],)", R"("position": [0, -0.15, 20],,)",
         "line 18, column 82", "bad JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = kGood;
        size_t at = text.find(c.from);
        // Stops when an edit to the good level has removed the piece, since replace would throw on
        // npos.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        std::vector<LevelError> errors;
        // The path is only a label here: ParseLevel gets the text itself, and the name must come
        // back in the error's file field.
        EXPECT_FALSE(ParseLevel(text, "Levels/Level 7.json", errors));
        // One mistake must give exactly one error, with no follow-up errors. It is an assertion
        // because the lines below read errors[0].
        ASSERT_EQ(errors.size(), 1u) << Errors(errors);
        EXPECT_EQ(errors[0].file, "Levels/Level 7.json");
        EXPECT_NE(errors[0].place.find(c.place), std::string::npos) << errors[0].Text();
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].Text();
    }
}

// Parsing checks that a path names an object; whether that object has the needed component is
// found out only while building. "P1" exists but carries no Animal, so the parse succeeds and the
// build returns null.
TEST_F(LoaderTest, AReferenceToAnObjectWithoutTheComponentFailsTheBuildAndLeavesNothing) {
    std::string text = kGood;
    std::string from = R"("_Animator": "Model")";
    text.replace(text.find(from), from.size(), R"("_Animator": "P1")");
    std::vector<LevelError> errors;
    auto level = ParseLevel(text, "Level 7.json", errors);
    ASSERT_TRUE(level) << Errors(errors);  // the path itself is fine
    // Counted before the build, to compare with the scene after the failed level has been removed.
    size_t before = engine.activeScene().objectCount();
    {
        ConstructionScope scope;
        EXPECT_EQ(BuildLevel(*level, engine.activeScene(), nullptr, errors), nullptr);
    }
    ASSERT_EQ(errors.size(), 1u) << Errors(errors);
    EXPECT_EQ(errors[0].place, "/objects/1/children/0/behaviours/0/_Animator [Animals/Spot1]");
    EXPECT_NE(errors[0].message.find("'P1' has no Animal"), std::string::npos) << errors[0].Text();
    engine.Frame(1.f / 60.f);  // the half-built level goes at the end of the frame
    EXPECT_EQ(engine.activeScene().objectCount(), before);
}

TEST_F(LoaderTest, AmbiguousPathsAreErrors) {
    std::string text = kGood;
    std::string from = R"({"name": "P2", "position": [2, 0, 0]})";
    // Spot1 now has two children called P1, so its _Point1 fits both. P2 stays in place, which
    // keeps _Point2 valid and leaves a single error.
    text.replace(text.find(from), from.size(), R"({"name": "P1"}, {"name": "P2"})");
    std::vector<LevelError> errors;
    EXPECT_FALSE(ParseLevel(text, "x.json", errors));
    ASSERT_EQ(errors.size(), 1u) << Errors(errors);
    EXPECT_NE(errors[0].message.find("ambiguous"), std::string::npos) << errors[0].Text();
}

TEST_F(LoaderTest, DeepNestingIsRefusedNotRecursed) {
    std::string text = R"({"objects": [)";
    // The second loop closes each object and array this one opens, so the JSON is well formed and
    // its 200 levels of nesting are the only thing to refuse.
    for (int i = 0; i < 200; ++i) text += R"({"children": [)";
    for (int i = 0; i < 200; ++i) text += "]}";
    text += "]}";
    std::vector<LevelError> errors;
    EXPECT_FALSE(ParseLevel(text, "deep.json", errors));
    ASSERT_EQ(errors.size(), 1u) << Errors(errors);
    EXPECT_NE(errors[0].message.find("deeper than 64"), std::string::npos) << errors[0].Text();
}

TEST_F(LoaderTest, MissingAndOversizedFilesAreErrors) {
    TempDir dir;
    std::vector<LevelError> errors;
    EXPECT_FALSE(ParseLevelFile(dir.path() / "Level 1.json", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "no such level file");
    // 5 << 20 is 5,242,880 bytes, above the 4 MB limit. Spaces alone are not valid JSON either, so
    // the expected message shows that the size is judged first.
    Write(dir.path() / "big.json", std::string(5u << 20, ' '));
    errors.clear();
    EXPECT_FALSE(ParseLevelFile(dir.path() / "big.json", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("larger than 4 MB"), std::string::npos);
}

TEST_F(LoaderTest, LevelRulesCatchWhatTheGameNeeds) {
    TempDir dir;
    // Well-formed, but: no finish, a parade ground of three slots, nothing under the start.
    Write(dir.path() / "Level 1.json", R"({"objects": [
      {"name": "Ground", "children": [{"name": "Slot0"}, {"name": "Slot1"}, {"name": "Slot2"}]},
      {"name": "LevelManager", "behaviours": [{"type": "LevelManager", "LastPlace": "Ground"}]},
      {"name": "Spot", "behaviours": [{"type": "AnimalsController", "_Walk": true}]}
    ]})");
    // CheckLevel gathers the broken rules in one pass, so a single call yields the five messages
    // searched for below.
    std::string all = Errors(CheckLevel(dir.path() / "Level 1.json"));
    EXPECT_NE(all.find("the parade ground has 3 slots"), std::string::npos) << all;
    EXPECT_NE(all.find("one \"Finish\" trigger, found 0"), std::string::npos) << all;
    EXPECT_NE(all.find("no solid ground under the ball's start"), std::string::npos) << all;
    EXPECT_NE(all.find("[Spot]: AnimalsController needs its _Animator"), std::string::npos) << all;
    EXPECT_NE(all.find("needs _Point1 and _Point2"), std::string::npos) << all;
}

// A finish narrower than the track lets a ball roll past beside it; two slabs side by side
// count as one track, and a trigger as wide as they are passes.
TEST_F(LoaderTest, FinishMustSpanTheTrackThere) {
    TempDir dir;
    auto level = [](const char* triggerSize) {
        // Doubled braces come out of fmt::format as single ones; the lone {} takes the trigger's
        // size.
        return fmt::format(R"({{"objects": [
      {{"name": "Left", "position": [-2, -0.5, 10], "size": [4, 1, 30], "collider": "box"}},
      {{"name": "Right", "position": [2, -0.5, 10], "size": [4, 1, 30], "collider": "box"}},
      {{"name": "Pad", "position": [0, 0, 20], "children": [
        {{"name": "Line", "tag": "Finish", "position": [0, 1, 0],
         "collider": {{"kind": "box", "size": {}, "trigger": true}}}}]}}
    ]}})",
                           triggerSize);
    };
    // The slabs cover x -4..0 and 0..4, together -4..4. A trigger 4.6 wide centred on x 0 reaches
    // only -2.3..2.3. Its z of 20 lies within the slabs' -5..25.
    Write(dir.path() / "Level 1.json", level("[4.6, 2, 0.6]"));
    std::string all = Errors(CheckLevel(dir.path() / "Level 1.json"));
    EXPECT_NE(all.find("[Pad/Line]: the finish trigger spans x -2.30..2.30"), std::string::npos)
        << all;
    EXPECT_NE(all.find("the track there -4.00..4.00"), std::string::npos) << all;
    // A width of 8 gives -4..4, exactly the track. Only the span message must be absent; other
    // rules may still report something about this small level.
    Write(dir.path() / "Level 1.json", level("[8, 2, 3]"));
    all = Errors(CheckLevel(dir.path() / "Level 1.json"));
    EXPECT_EQ(all.find("finish trigger spans"), std::string::npos) << all;
}

TEST_F(LoaderTest, LevelFilesMustBeNumberedWithoutGaps) {
    TempDir dir;
    for (const char* n : {"Level 1.json", "Level 2.json", "Level 4.json", "notes.json"})
        Write(dir.path() / n, "{}");
    std::vector<LevelError> errors;
    // A gap is reported but does not cut the list short: level 4 is still returned, third in
    // order. The file with another kind of name is reported and left out.
    auto files = LevelFilesIn(dir.path(), errors);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].filename(), "Level 4.json");
    std::string all = Errors(errors);
    EXPECT_NE(all.find("Level 3.json: missing"), std::string::npos) << all;
    EXPECT_NE(all.find("notes.json: not a level name"), std::string::npos) << all;
}

}  // namespace

namespace {

// A long session plays level after level: the loader keeps the levels played last (a restart
// shares them), and the meshes built for the others are freed, not cached for ever.
TEST_F(LoaderTest, OnlyTheLevelsPlayedLastKeepTheirMeshes) {
    TempDir dir;
    auto file = [&](int n) { return dir.path() / fmt::format("Level {}.json", n); };
    for (int n = 1; n <= 5; ++n)  // each with a box of its own size: a mesh no other shares
        Write(file(n), fmt::format(R"({{"objects": [{{"name": "Box", "shape": "box",
                                       "size": [1.{0}{0}, 1, 1]}}]}})",
                                   n));
    // Plays a level once and returns its mesh. By then the built objects are destroyed, so apart
    // from the caller's pointer only the loader can be keeping the mesh alive.
    auto boxMesh = [&](int n) {
        std::optional<PrefabFactory> f = LevelTemplateFromFile(file(n));
        EXPECT_TRUE(f);
        // An ASSERT macro returns without a value and so cannot be used in a lambda that returns a
        // mesh; hence the check by hand.
        if (!f) return MeshPtr{};
        GameObject* root = nullptr;
        {
            ConstructionScope scope;
            root = (*f)(engine.activeScene(), nullptr);
        }
        MeshPtr mesh = root->transform().Find("Box")->GetComponent<MeshRenderer>()->mesh;
        Destroy(root);
        // Destroy takes effect during a frame, so one must run before the objects let go of the
        // mesh.
        engine.Frame(0.02f);
        return mesh;
    };
    MeshPtr first = boxMesh(1);
    ASSERT_TRUE(first);
    // A weak pointer watches the mesh without keeping it alive.
    std::weak_ptr<const MeshData> firstSeen = first;
    EXPECT_EQ(boxMesh(1), first) << "played again: the same level, the same mesh";
    // The test's own pointer has to go first, or it would hold the mesh and the checks below would
    // say nothing about the loader.
    first.reset();
    EXPECT_FALSE(firstSeen.expired()) << "kept while level 1 is among the last played";
    // The returned meshes are dropped at once, so these calls only push level 1 out of the
    // loader's memory.
    for (int n = 2; n <= 4; ++n) boxMesh(n);
    EXPECT_TRUE(firstSeen.expired()) << "three other levels later, level 1 is forgotten";
    EXPECT_TRUE(boxMesh(1)) << "and read again when it comes back";
}

}  // namespace
