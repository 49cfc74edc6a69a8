/*
 * Checks the procedural ball, animal and prop models, the poses that animate the animals, and the
 * part tree they are built on. ExpectSoundModel is the common gate: it checks the tree and the
 * triangle budget and hands each mesh to ExpectSoundMesh. Whether two models can be told apart is
 * judged from colour histograms and the distance between them, for animals together with their
 * overall size. Tests that look for a log message clear the log first, so that an older message
 * cannot satisfy them, and clear it again at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "game/models/Animals.h"
#include "game/models/Balls.h"
#include "game/models/Palette.h"
#include "game/models/Props.h"
#include "tests/models/MeshCheck.h"

namespace wm::models {
namespace {

using test::ExpectSoundMesh;

// The ASSERT lines leave only this function, not the calling test, so a caller that goes on to
// index parts or use a mesh must assert that itself.
void ExpectSoundModel(const ModelDef& m, size_t maxTriangles) {
    SCOPED_TRACE(m.name);
    ASSERT_FALSE(m.parts.empty());
    EXPECT_EQ(m.parts[0].parent, -1);
    for (size_t i = 0; i < m.parts.size(); ++i) {
        const ModelPart& p = m.parts[i];
        EXPECT_FALSE(p.name.empty());
        // Parents must come before their children, so that one forward pass can place the parts.
        // Part 3 may hang from 0, 1 or 2, but not from itself or part 4.
        if (i > 0) {
            EXPECT_GE(p.parent, 0) << p.name;
            EXPECT_LT(p.parent, static_cast<int>(i)) << p.name;
        }
        // A part without a mesh is a mere pivot and is allowed, as long as the model as a whole
        // has some triangles.
        if (p.mesh) ExpectSoundMesh(*p.mesh, m.name + "/" + p.name);
    }
    EXPECT_GT(m.TriangleCount(), 0u);
    EXPECT_LE(m.TriangleCount(), maxTriangles);
}

// Uses Color's own equality; HasColorNear is the variant with a tolerance.
bool HasColor(const ModelDef& m, Color c) {
    for (auto& p : m.parts)
        if (p.mesh)
            for (auto& v : p.mesh->vertices)
                if (v.color == c) return true;
    return false;
}

// Share of triangles per colour, with colours rounded to 8 levels per channel so that
// near-identical tones count as one.
std::map<int, float> ColorHistogram(const ModelDef& m) {
    std::map<int, float> h;
    float total = 0;
    for (auto& p : m.parts) {
        if (!p.mesh) continue;
        for (size_t t = 0; t < p.mesh->indices.size(); t += 3) {
            // The first corner's colour stands for the whole triangle. Triangles are counted, not
            // weighed by area, so a large facet counts no more than a tiny one.
            Color c = p.mesh->vertices[p.mesh->indices[t]].color;
            // A channel of 1.0 would give level 8, so it is clamped to 7 to keep the key's base-8
            // digits apart. Red 1, green 0.5, blue 0 becomes 7 * 64 + 4 * 8 + 0 = 480.
            auto q = [](float v) { return std::clamp(static_cast<int>(v * 8.f), 0, 7); };
            h[q(c.r) * 64 + q(c.g) * 8 + q(c.b)] += 1;
            total += 1;
        }
    }
    // The shares add up to 1. A model with no triangles leaves the map empty, so the division by a
    // zero total is never reached.
    for (auto& [k, v] : h) v /= total;
    return h;
}

// Sum of the differences in share, from 0 for the same mix to 2 for no colour in common. A colour
// missing on one side counts as 0 there: {A 0.7, B 0.3} against {A 0.5, C 0.5} gives 0.2 + 0.3 +
// 0.5 = 1.0.
float HistogramDistance(const std::map<int, float>& a, const std::map<int, float>& b) {
    float d = 0;
    std::set<int> keys;
    for (auto& [k, v] : a) keys.insert(k);
    for (auto& [k, v] : b) keys.insert(k);
    for (int k : keys) {
        float va = a.count(k) ? a.at(k) : 0, vb = b.count(k) ? b.at(k) : 0;
        d += std::fabs(va - vb);
    }
    return d;
}

// The tolerance bounds the sum of the three channel differences, not each one: with 0.1, a colour
// off by 0.04 in red, green and blue is too far at 0.12. Alpha is ignored.
bool HasColorNear(const ModelDef& m, Color c, float tolerance) {
    for (auto& p : m.parts)
        if (p.mesh)
            for (auto& v : p.mesh->vertices)
                if (std::fabs(v.color.r - c.r) + std::fabs(v.color.g - c.g) +
                        std::fabs(v.color.b - c.b) <
                    tolerance)
                    return true;
    return false;
}

// Measured from the mesh's own origin; the position of the part that holds the mesh is not taken
// into account.
float MaxRadius(const MeshData& m) {
    float r = 0;
    for (auto& v : m.vertices) r = std::max(r, v.position.magnitude());
    return r;
}

// --- balls -----------------------------------------------------------------------------------

TEST(Balls, EveryBallIsASoundSphereOfRadiusHalf) {
    // The loops here and in the next test run to a literal 12, so a change in either range has to
    // be noticed first.
    ASSERT_EQ(RegularBallCount(), 12);
    ASSERT_EQ(PremiumBallCount(), 12);
    for (int premium = 0; premium < 2; ++premium)
        for (int i = 0; i < 12; ++i) {
            ModelDef m = premium ? PremiumBall(i) : RegularBall(i);
            SCOPED_TRACE(m.name);
            ExpectSoundModel(m, 700);
            ASSERT_EQ(m.parts[0].name, "Ball");
            ASSERT_TRUE(m.parts[0].mesh);
            const MeshData& ball = *m.parts[0].mesh;
            // The sphere has its own budget within the model's 700, which leaves at least 250
            // triangles for decals and other extra parts.
            EXPECT_LE(ball.indices.size() / 3, 450u);
            EXPECT_GE(ball.indices.size() / 3, 80u);
            for (auto& v : ball.vertices) {
                ASSERT_NEAR(v.position.magnitude(), kBallRadius, 0.02f);
            }
            for (size_t p = 1; p < m.parts.size(); ++p) {
                // Unlike models in general, a ball may have no bare pivots after its first part;
                // the mesh is dereferenced below.
                ASSERT_TRUE(m.parts[p].mesh);
                // Decals and glowing facets hug the surface; only the planet's ring stands off.
                float limit = m.parts[p].name == "Ring" ? 0.75f : kBallRadius + 0.02f;
                EXPECT_LE(MaxRadius(*m.parts[p].mesh), limit) << m.parts[p].name;
            }
        }
}

TEST(Balls, NamesAndLooksAreAllDifferent) {
    std::set<std::string> names;
    std::vector<ModelDef> all;
    for (int i = 0; i < 12; ++i) {
        names.insert(RegularBallName(i));
        names.insert(PremiumBallName(i));
        all.push_back(RegularBall(i));
        all.push_back(PremiumBall(i));
    }
    // Both ranges share one set, so 24 also rules out a regular and a premium ball of the same
    // name. A single empty name would still count as distinct, hence the next check.
    EXPECT_EQ(names.size(), 24u);
    EXPECT_EQ(names.count(""), 0u);
    // Each pair is compared once. A distance of 0.2 means that a tenth of the triangles' share has
    // moved to other colours, since a move is counted where it leaves and where it arrives.
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            EXPECT_GT(HistogramDistance(ColorHistogram(all[a]), ColorHistogram(all[b])), 0.2f)
                << all[a].name << " looks like " << all[b].name;
}

TEST(Balls, PremiumRangeShinesAndGlows) {
    // Keyed by model and part name, so the lookups below also pin those names. Indexing a missing
    // key would insert a default hint; the ring is therefore tested with count, which inserts
    // nothing.
    std::map<std::string, MaterialHint> byName;
    for (int i = 0; i < PremiumBallCount(); ++i) {
        ModelDef m = PremiumBall(i);
        for (auto& p : m.parts) byName[m.name + "/" + p.name] = p.material;
    }
    EXPECT_EQ(byName["Gold/Ball"], MaterialHint::Metallic);
    EXPECT_EQ(byName["Chrome/Ball"], MaterialHint::Metallic);
    EXPECT_EQ(byName["Disco/Ball"], MaterialHint::Metallic);
    EXPECT_EQ(byName["Lava/Glow"], MaterialHint::Emissive);
    EXPECT_EQ(byName["Galaxy/Glow"], MaterialHint::Emissive);
    EXPECT_TRUE(byName.count("Planet/Ring"));
    EXPECT_TRUE(HasColorNear(PremiumBall(5), palette::kGold, 0.1f));
}

// 12 is the first index past the end and -1 the last one before the start.
TEST(Balls, OutOfRangeIndexIsLoggedAndGivesTheFirstBall) {
    Debug::Clear();
    ModelDef m = RegularBall(12);
    EXPECT_TRUE(Debug::Contains("out of range"));
    EXPECT_EQ(m.parts[0].mesh, RegularBall(0).parts[0].mesh);  // cached, shared
    EXPECT_STREQ(PremiumBallName(-1), PremiumBallName(0));
    Debug::Clear();
}

// --- animals ---------------------------------------------------------------------------------

const char* const kKindNames[29] = {
    "Cat",     "Dog",        "Parrot",   "Rabbit",   "Tortoise", "Elephant", "Flamingo", "Gazelle",
    "Hyena",   "Ostrich",    "Zebra",    "Crow",     "Fox",      "Hog",      "Hornbill", "Owl",
    "Wolf",    "Chick",      "Cow",      "Donkey",   "Duck",     "Hen",      "Sheep",    "Musk Ox",
    "Penguin", "Polar Bear", "Reindeer", "Sea Lion", "Walrus"};

// The index is the kind's number, so inserting or reordering a kind means changing the table above
// in step. The count is asserted first because the loop reads 29 entries from it.
TEST(Animals, AllKindsInEnumerationOrder) {
    ASSERT_EQ(AnimalKindCount(), 29);
    for (int k = 0; k < 29; ++k) {
        EXPECT_STREQ(AnimalName(k), kKindNames[k]);
        EXPECT_EQ(Animal(k).name, kKindNames[k]);
    }
}

TEST(Animals, EachStandsOnTheGroundFacingForwardAboutAMetreTall) {
    for (int k = 0; k < AnimalKindCount(); ++k) {
        ModelDef m = Animal(k);
        SCOPED_TRACE(m.name);
        ExpectSoundModel(m, 3000);
        Bounds b = ModelBounds(m);
        ASSERT_TRUE(b.valid);
        float height = b.max.y - b.min.y;
        EXPECT_GE(height, 0.6f);
        EXPECT_LE(height, 1.6f);
        EXPECT_NEAR(b.min.y, 0, 0.03f) << "feet off the ground";
        // The sum is twice the offset of the centre: sides at -0.40 and 0.45 give 0.05 and pass,
        // so the animal may sit up to 3 cm off centre.
        EXPECT_NEAR(b.min.x + b.max.x, 0, 0.06f) << "not symmetric";
        EXPECT_LT(b.size().x, 1.0f);
        EXPECT_LT(b.size().z, 1.8f);
        for (const char* part : {"Root", "Body", "Torso", "Head"})
            EXPECT_GE(m.Find(part), 0) << part;
        // Eyes: white with a dark pupil, in the front half of the animal.
        int head = m.Find("Head");
        ASSERT_GE(head, 0);
        ASSERT_TRUE(m.parts[static_cast<size_t>(head)].mesh);
        // Head vertices are relative to the head's pivot. The part's matrix brings them into model
        // space, where they can be compared with the bounds.
        auto mats = PartMatrices(m);
        Vec3 pupils{};
        int n = 0;
        bool white = false;
        for (auto& v : m.parts[static_cast<size_t>(head)].mesh->vertices) {
            white |= v.color == palette::kEyeWhite;
            if (v.color == palette::kPupil) {
                pupils += mats[static_cast<size_t>(head)].MultiplyPoint(v.position);
                ++n;
            }
        }
        EXPECT_TRUE(white);
        ASSERT_GT(n, 0) << "no pupils";
        // The mean over the pupil vertices gives one point for the eyes together. It must lie no
        // more than 5 cm behind the middle, forward being +z, and above 40% of the height: over
        // 0.4 m for an animal 1 m tall.
        pupils = pupils / static_cast<float>(n);
        EXPECT_GT(pupils.z, b.center().z - 0.05f) << "eyes not at the front";
        EXPECT_GT(pupils.y, b.min.y + height * 0.4f) << "eyes too low";
    }
}

TEST(Animals, AnimationNamesLegsAtTheHipsInWalkingOrder) {
    for (int k = 0; k < AnimalKindCount(); ++k) {
        ModelDef m = Animal(k);
        AnimalAnimation a = AnimalAnim(k);
        SCOPED_TRACE(m.name);
        EXPECT_EQ(a.bobPart, m.Find("Body"));
        EXPECT_EQ(a.breathePart, m.Find("Torso"));
        ASSERT_TRUE(a.legs.size() == 4 || a.legs.size() == 2) << a.legs.size();
        for (auto& leg : a.legs) {
            ASSERT_GE(leg.part, 0);
            ASSERT_LT(leg.part, static_cast<int>(m.parts.size()));
            const ModelPart& p = m.parts[static_cast<size_t>(leg.part)];
            // Finding the text at position 0 makes this a test for the prefix.
            EXPECT_EQ(p.name.rfind("Leg_", 0), 0u) << p.name;
            ASSERT_TRUE(p.mesh) << p.name;
            // The pivot is the hip: the whole leg hangs below it.
            EXPECT_LE(p.mesh->boundsMax.y, 0.08f) << p.name;
            // Swings of 20 to 30 degrees are accepted; the extra 0.01 keeps rounding from failing
            // the two ends.
            EXPECT_NEAR(leg.degrees, 25, 5.01f);
        }
        // Looks a leg up by its part's name, so the order of the legs list does not matter. An
        // unknown name records a failure and returns -1 to let the remaining checks run.
        auto phase = [&](const char* name) {
            for (auto& leg : a.legs)
                if (m.parts[static_cast<size_t>(leg.part)].name == name) return leg.phase;
            ADD_FAILURE() << "no " << name;
            return -1.f;
        };
        // Four-legged animals move diagonal pairs together, half a cycle apart: 0 for front left
        // and back right goes with 0.5 for the other two. Either pair may lead, hence the absolute
        // difference.
        if (a.legs.size() == 4) {
            EXPECT_EQ(phase("Leg_FL"), phase("Leg_BR"));
            EXPECT_EQ(phase("Leg_FR"), phase("Leg_BL"));
            EXPECT_NEAR(std::fabs(phase("Leg_FL") - phase("Leg_FR")), 0.5f, 1e-6f);
        } else {
            EXPECT_NEAR(std::fabs(phase("Leg_L") - phase("Leg_R")), 0.5f, 1e-6f);
        }
    }
}

// Angle in degrees between two rotations. A quaternion and its negative are the same rotation, so
// the sign of the dot product is dropped, and the clamp stops rounding just above 1 from making
// acos return NaN. Quaternions hold half the angle: a dot of 0.966 gives 2 * 15 = 30 degrees.
float AngleBetween(Quat a, Quat b) {
    float d = std::clamp(std::fabs(Dot(a.normalized(), b.normalized())), 0.f, 1.f);
    return 2.f * std::acos(d) * kRad2Deg;
}

TEST(PoseAnimal, WalkingSwingsLegsAndBobsStandingOnlyBreathes) {
    for (int k = 0; k < AnimalKindCount(); ++k) {
        ModelDef m = Animal(k);
        AnimalAnimation a = AnimalAnim(k);
        SCOPED_TRACE(m.name);
        std::vector<PartPose> p0, p1, s0, s1;
        PoseAnimal(m, a, true, 0.f, p0);
        // Time is in seconds, so this is a quarter of a second and not a quarter of the stride;
        // the stride's length is cycleSeconds.
        PoseAnimal(m, a, true, 0.25f, p1);
        ASSERT_EQ(p0.size(), m.parts.size());
        for (auto& leg : a.legs) {
            auto i = static_cast<size_t>(leg.part);
            EXPECT_GT(AngleBetween(p0[i].rotation, p1[i].rotation), 10.f)
                << m.parts[i].name << " does not swing";
        }
        float restY = m.parts[static_cast<size_t>(a.bobPart)].position.y;
        // Samples one whole stride in steps of a twentieth. The bob may only lift the body, from
        // its rest height up to bobHeight above it.
        for (float t = 0; t < 1.f; t += 0.05f) {
            std::vector<PartPose> p;
            PoseAnimal(m, a, true, t * a.cycleSeconds, p);
            float y = p[static_cast<size_t>(a.bobPart)].position.y;
            EXPECT_GE(y, restY - 1e-5f);
            EXPECT_LE(y, restY + a.bobHeight + 1e-5f);
            // Legs swing about their hips, so no foot digs into the ground.
            EXPECT_GE(ModelBounds(m, &p).min.y, -0.06f) << "t=" << t;
        }

        PoseAnimal(m, a, false, 0.f, s0);
        // A quarter of the breathing cycle is where a sine that starts at zero peaks, so the
        // stretch should be plain to see against time 0.
        PoseAnimal(m, a, false, a.breatheSeconds * 0.25f, s1);
        for (auto& leg : a.legs) {
            auto i = static_cast<size_t>(leg.part);
            // Standing legs must hold exactly the model's own rotation, at both times, while only
            // the torso's scale changes and the body stays at its rest position.
            EXPECT_EQ(s0[i].rotation, m.parts[i].rotation);
            EXPECT_EQ(s1[i].rotation, m.parts[i].rotation);
        }
        auto torso = static_cast<size_t>(a.breathePart);
        EXPECT_GT(s1[torso].scale.y, s0[torso].scale.y + 0.01f) << "no breathing";
        EXPECT_EQ(s1[static_cast<size_t>(a.bobPart)].position,
                  m.parts[static_cast<size_t>(a.bobPart)].position);
    }
}

TEST(PoseAnimal, StrideRepeatsEveryCycleWithTwoBobs) {
    ModelDef m = Animal(18);  // cow
    AnimalAnimation a = AnimalAnim(18);
    std::vector<PartPose> p, q, half;
    PoseAnimal(m, a, true, 0.3f, p);
    // Seven whole strides later the pose must be the same. The tolerances are for the float
    // precision lost at the larger time.
    PoseAnimal(m, a, true, 0.3f + a.cycleSeconds * 7, q);
    for (size_t i = 0; i < p.size(); ++i) {
        // Angles this small are coarse: a dot product one float step below 1 already reads as
        // about 0.04 degrees.
        EXPECT_LT(AngleBetween(p[i].rotation, q[i].rotation), 0.05f);
        EXPECT_NEAR(p[i].position.y, q[i].position.y, 1e-4f);
    }
    PoseAnimal(m, a, true, 0.f, p);
    PoseAnimal(m, a, true, a.cycleSeconds * 0.5f, half);
    auto body = static_cast<size_t>(a.bobPart);
    // Equal heights half a stride apart show that the bob runs twice per stride, once for each set
    // of legs. The line after pins time 0 to the top of the bob, not to the rest height.
    EXPECT_NEAR(p[body].position.y, half[body].position.y, 1e-5f);
    EXPECT_NEAR(p[body].position.y - m.parts[body].position.y, a.bobHeight, 1e-5f);
}

TEST(PoseAnimal, BadInputFallsBackToTheRestPose) {
    ModelDef m = Animal(1);
    AnimalAnimation bad;
    // Part indices past the end and below zero must be skipped, not used to index the pose. A
    // cycle of zero seconds must likewise not end up as a division by zero.
    bad.legs = {{999, 0, Vec3::right(), 25}, {-3, 0, Vec3::right(), 25}};
    bad.bobPart = 1234;
    bad.breathePart = -7;
    bad.cycleSeconds = 0;
    // Starts with the wrong size on purpose: the call has to resize the caller's vector to one
    // pose per part.
    std::vector<PartPose> out(3);
    PoseAnimal(m, bad, true, 0.25f, out);
    ASSERT_EQ(out.size(), m.parts.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].rotation, m.parts[i].rotation);

    AnimalAnimation a = AnimalAnim(1);
    std::vector<PartPose> nanPose, zeroPose;
    // A time that is not a number has to pose the animal exactly as time 0 does.
    PoseAnimal(m, a, true, std::nanf(""), nanPose);
    PoseAnimal(m, a, true, 0.f, zeroPose);
    for (size_t i = 0; i < nanPose.size(); ++i) {
        EXPECT_EQ(nanPose[i].rotation, zeroPose[i].rotation);
        EXPECT_EQ(nanPose[i].position, zeroPose[i].position);
    }
    // For an infinite time only finite scales are asked for, not a particular pose.
    PoseAnimal(m, a, false, std::numeric_limits<float>::infinity(), nanPose);
    for (auto& p : nanPose) EXPECT_TRUE(std::isfinite(p.scale.x));
}

TEST(Animals, AllTwentyNineLookDifferent) {
    std::vector<ModelDef> all;
    all.reserve(static_cast<size_t>(AnimalKindCount()));
    for (int k = 0; k < AnimalKindCount(); ++k) all.push_back(Animal(k));
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b) {
            float colour = HistogramDistance(ColorHistogram(all[a]), ColorHistogram(all[b]));
            Vec3 sa = ModelBounds(all[a]).size(), sb = ModelBounds(all[b]).size();
            float shape = std::fabs(sa.x - sb.x) + std::fabs(sa.y - sb.y) + std::fabs(sa.z - sb.z);
            // Colour alone is enough above 0.5. Between 0.25 and 0.5 the size must differ too, by
            // more than 0.1 summed over the three axes: colour 0.3 passes with a shape of 0.12 and
            // fails with 0.08. A difference in size never makes up for colours that are too alike.
            EXPECT_TRUE(colour > 0.5f || (colour > 0.25f && shape > 0.1f))
                << all[a].name << " vs " << all[b].name << ": colour " << colour << ", shape "
                << shape;
        }
}

TEST(Animals, OutOfRangeKindIsLoggedAndGivesTheCat) {
    Debug::Clear();
    // 29 is one past the last kind. The name, the model and the animation must fall back to the
    // same kind, or a pose would be applied to parts it was not made for.
    EXPECT_EQ(Animal(29).name, "Cat");
    EXPECT_STREQ(AnimalName(-1), "Cat");
    EXPECT_EQ(AnimalAnim(100).legs.size(), 4u);
    EXPECT_TRUE(Debug::Contains("out of range"));
    Debug::Clear();
}

// --- props -----------------------------------------------------------------------------------

TEST(Props, EveryNamedPropBuildsSoundAndSharedPerSize) {
    auto names = PropNames();
    EXPECT_GE(names.size(), 25u);
    for (auto name : names) {
        auto m = PropModel(name, {3, 0.5f, 4});
        ASSERT_TRUE(m) << name;
        ExpectSoundModel(*m, 2500);
        EXPECT_TRUE(ModelBounds(*m).valid);
        // Asking again for the same size must return the same mesh, not an equal copy.
        auto again = PropModel(name, {3, 0.5f, 4});
        EXPECT_EQ(again->parts[0].mesh, m->parts[0].mesh) << name;
    }
    EXPECT_FALSE(PropModel("Trampoline"));
    // The size must be part of what identifies a shared mesh; sharing by name alone would give the
    // second track the length of the first.
    EXPECT_NE(PropModel("Track", {3, 0.5f, 4})->parts[0].mesh,
              PropModel("Track", {3, 0.5f, 8})->parts[0].mesh);
}

TEST(Props, PiecesWearThePaletteAndSitWhereTheirCollidersAre) {
    ModelDef track = TrackSegment({6, 0.5f, 20});
    Bounds tb = ModelBounds(track);
    // The track is centred on its origin, so a thickness of 0.5 puts its top at 0.25.
    EXPECT_NEAR(tb.max.y, 0.25f, 1e-5f);
    EXPECT_NEAR(tb.size().x, 6, 1e-4f);
    EXPECT_NEAR(tb.size().z, 20, 1e-4f);
    EXPECT_TRUE(HasColor(track, palette::kTrack));
    EXPECT_TRUE(HasColor(track, palette::kTrackEdge));

    ModelDef water = WaterSurface({10, 30}, 2);
    EXPECT_EQ(water.parts[0].material, MaterialHint::Water);
    EXPECT_FALSE(water.parts[0].castsShadow);
    float maxV = 0;
    for (auto& v : water.parts[0].mesh->vertices) {
        EXPECT_EQ(v.normal, Vec3::up());
        maxV = std::max(maxV, v.uv.y);
    }
    // Texture coordinates run along the length in units of the second argument: 30 / 2 = 15
    // repeats.
    EXPECT_FLOAT_EQ(maxV, 15);

    for (auto& m : {SpikedRoller(), BarrierPost(), RotatingBar()}) {
        EXPECT_TRUE(HasColor(m, palette::kLethal)) << m.name;
        EXPECT_TRUE(HasColor(m, palette::kLethalBand)) << m.name;
    }
    for (auto& m : {Crate(), Fence(), Barrel()}) EXPECT_TRUE(HasColor(m, palette::kWood)) << m.name;
    // The two props have different origins: a crate's is at its middle height, a fence's at its
    // foot. Placing one like the other would sink or lift it by half its height.
    EXPECT_NEAR(ModelBounds(Crate(1)).center().y, 0, 1e-4f);
    EXPECT_NEAR(ModelBounds(Fence(2)).min.y, 0, 1e-4f);
    ModelDef gem = Diamond();
    EXPECT_EQ(gem.parts[0].material, MaterialHint::Emissive);
    EXPECT_TRUE(HasColor(gem, palette::kDiamond));
    EXPECT_TRUE(HasColor(LooseBlock(0), palette::kBlockYellow));
    EXPECT_TRUE(HasColor(LooseBlock(4), palette::kBlockViolet));
    EXPECT_TRUE(HasColor(LooseBlock(-1), palette::kBlockPink));
    ModelDef arch = FinishArch(6);
    EXPECT_TRUE(HasColor(arch, palette::kFinishLight));
    EXPECT_TRUE(HasColor(arch, palette::kFinishDark));
    // The argument is the width to be spanned; the arch as a whole comes out 0.4 wider.
    EXPECT_NEAR(ModelBounds(arch).size().x, 6.4f, 0.01f);
    EXPECT_TRUE(HasColor(FinishPad(), palette::kGold));
}

TEST(Props, ParadeGroundHasFiveSlotsInOrder) {
    ModelDef g = ParadeGround();
    auto slots = ParadeSlotPositions();
    // Starting at 0 means that a slot can be neither the root nor missing, since Find gives -1 for
    // an unknown name. The assertion must come before the casts to size_t below.
    int previous = 0;
    for (int i = 0; i < 5; ++i) {
        int s = g.Find("Slot" + std::to_string(i));
        ASSERT_GT(s, previous);
        previous = s;
        EXPECT_EQ(g.parts[static_cast<size_t>(s)].parent, 0);
        // Slots hang directly from the root, so their positions can be compared with the published
        // list without composing matrices.
        EXPECT_EQ(g.parts[static_cast<size_t>(s)].position, slots[static_cast<size_t>(i)]);
        // Slots face the camera, behind the ball.
        EXPECT_LT((g.parts[static_cast<size_t>(s)].rotation * Vec3::forward()).z, -0.99f);
    }
    for (size_t i = 1; i < slots.size(); ++i) EXPECT_GT(slots[i].z, slots[i - 1].z);
}

TEST(Props, DecorationsStandOnTheGroundAndVariantsWrap) {
    // Runs past both ends of the variants on purpose. There are three looks, so -1 has to wrap to
    // 2; the % operator alone would leave it at -1.
    for (int v = -1; v < 4; ++v)
        for (auto& m : {Tree(v), Rock(v), Flower(v), Bush(v)}) {
            Bounds b = ModelBounds(m);
            EXPECT_LE(b.min.y, 0.01f) << m.name;
            EXPECT_GT(b.max.y, 0.2f) << m.name;
        }
    EXPECT_EQ(ModelBounds(Tree(-1)).max.y, ModelBounds(Tree(2)).max.y);
}

TEST(Props, BadSizesFallBackToDefaults) {
    // One bad value of each sort: not a number, negative and zero. The width must come back as the
    // default of 6.
    ModelDef t = TrackSegment({std::nanf(""), -2, 0});
    ExpectSoundModel(t, 100);
    EXPECT_NEAR(ModelBounds(t).size().x, 6, 1e-4f);
    // The triangle limit matters here: a length of 1e9 must not turn into a mesh of matching size.
    ExpectSoundModel(WaterSurface({-1, 1e9f}, 0), 5000);
    ExpectSoundModel(SpikedRoller(-3), 2000);
}

// Builds a part without a mesh, enough for testing the tree and its matrices.
ModelPart Part(const char* name, int parent, Vec3 pos = {}, Quat rot = Quat::identity()) {
    ModelPart p;
    p.name = name;
    p.parent = parent;
    p.position = pos;
    p.rotation = rot;
    return p;
}

TEST(ModelDef, BadParentsAreLoggedAndAttachedToTheRoot) {
    Debug::Clear();
    ModelDef m;
    m.name = "test";
    // The first part becomes the root whatever parent it names, so 5 turns into -1. Later parts
    // that name a parent not yet added, or none, are hung from part 0, which keeps a single root.
    EXPECT_EQ(m.AddPart(Part("root", 5)), 0);
    EXPECT_EQ(m.parts[0].parent, -1);
    EXPECT_EQ(m.AddPart(Part("child", 0)), 1);
    EXPECT_EQ(m.AddPart(Part("forward ref", 7)), 2);
    EXPECT_EQ(m.parts[2].parent, 0);
    EXPECT_EQ(m.AddPart(Part("second root", -1)), 3);
    EXPECT_EQ(m.parts[3].parent, 0);
    EXPECT_TRUE(Debug::Contains("bad parent"));
    EXPECT_EQ(m.Find("child"), 1);
    EXPECT_EQ(m.Find("nobody"), -1);
    Debug::Clear();
}

TEST(ModelDef, PartMatricesComposeParentsFirst) {
    ModelDef m;
    m.AddPart(Part("root", -1, {1, 0, 0}));
    m.AddPart(Part("arm", 0, {0, 2, 0}, Quat::AngleAxis(90, Vec3::up())));
    m.AddPart(Part("hand", 1, {0, 0, 1}));
    auto mats = PartMatrices(m);
    Vec3 hand = mats[2].MultiplyPoint({});
    // The arm's quarter turn carries the hand's offset from +z to +x but leaves the arm's own
    // offset alone: (1, 0, 0) + (0, 2, 0) + (1, 0, 0) = (2, 2, 0).
    Vec3 expected = Vec3{1, 2, 0} + Quat::AngleAxis(90, Vec3::up()) * Vec3{0, 0, 1};
    EXPECT_NEAR(Distance(hand, expected), 0, 1e-5f);
    EXPECT_FALSE(ModelBounds(m).valid);  // pivots only
}

}  // namespace
}  // namespace wm::models
