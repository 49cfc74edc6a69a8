// Internal to the animal models (Animals.cpp and the Animals*.cpp of each group): the part tree
// every animal shares (Rig), its legs, and shape helpers in the space of the part being built.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/models/Kit.h"

namespace wm::models::animals {

using namespace Primitives;
using kit::AlongY;
using kit::Hash01;
using kit::Mix;
using kit::Rx;
using kit::Ry;
using kit::Rz;
using kit::Shade;

constexpr Color C(uint32_t rgb) { return Color::Hex(rgb); }

constexpr Color kWhite = C(0xFFFFFF);
constexpr Color kBlack = C(0x23232B);

// --- shape helpers (all in the space of the part being built) --------------------------------

void Ellipsoid(MeshBuilder& m, Vec3 centre, Vec3 size, Color c, Quat rot = Quat::identity(),
               int segments = 10, int rings = 7);
void Ball(MeshBuilder& m, Vec3 centre, float radius, Color c, int segments = 8, int rings = 6);
// Tapered rod from a to b, split into `rings` bands along its length (for stripes).
void Stick(MeshBuilder& m, Vec3 a, Vec3 b, float ra, float rb, Color c, int segments = 6,
           int rings = 1);
// Rods through the points with round joints, tapering from r0 to r1.
void Chain(MeshBuilder& m, const std::vector<Vec3>& pts, float r0, float r1, Color c,
           int segments = 6);
void ConeTo(MeshBuilder& m, Vec3 base, Vec3 tip, float radius, Color c, int segments = 6);
void Block(MeshBuilder& m, Vec3 centre, Vec3 size, Color c, float bevel = 0.02f,
           Quat rot = Quat::identity());
// Point on an ellipsoid (centre, half extents) at a yaw (from +z towards +x) and pitch, and
// the surface normal there.
Vec3 OnEllipsoid(Vec3 centre, Vec3 radii, float yawDeg, float pitchDeg, Vec3* normal = nullptr);
// A pair of eyes, white with a dark pupil, set into a head ellipsoid.
void Eyes(MeshBuilder& m, Vec3 centre, Vec3 radii, float yawDeg, float pitchDeg, float r,
          float pupil = 0.55f);

// --- rig -------------------------------------------------------------------------------------

struct Entry {
    ModelDef model;
    AnimalAnimation anim;
};

// Part tree shared by every animal: Root > Body (bobs) > Torso (breathes), Head, legs, tail.
struct Rig {
    kit::ModelBuilder b;
    AnimalAnimation anim;
    float bodyY;
    int root, body, torso, head = -1;

    Rig(const char* name, float bodyHeight) : b(name), bodyY(bodyHeight) {
        root = b.Part("Root", -1, {});
        body = b.Part("Body", root, {0, bodyHeight, 0});
        torso = b.Part("Torso", body, {});
        anim.bobPart = body;
        anim.breathePart = torso;
    }
    MeshBuilder& Torso() { return b.Mesh(torso); }
    MeshBuilder& Head() { return b.Mesh(head); }
    MeshBuilder& Mesh(int part) { return b.Mesh(part); }

    // Head pivot at the neck (body space); it nods a little while walking.
    int AddHead(Vec3 neck, Quat rot = Quat::identity(), float nodDegrees = 4) {
        head = b.Part("Head", body, neck, rot);
        if (nodDegrees != 0) anim.extras.push_back({head, 0.25f, Vec3::right(), nodDegrees});
        return head;
    }
    int AddLeg(const char* name, Vec3 hip, float phase, float degrees = 25) {
        int i = b.Part(name, body, hip);
        anim.legs.push_back({i, phase, Vec3::right(), degrees});
        return i;
    }
    // Tail pivot at its base; wags side to side while walking.
    int AddTail(Vec3 base, float wagDegrees = 15, Vec3 axis = Vec3::up()) {
        int i = b.Part("Tail", body, base);
        if (wagDegrees != 0) anim.extras.push_back({i, 0, axis, wagDegrees});
        return i;
    }
    // Wing or flipper pivot at the shoulder of side s (+1 right, -1 left); flaps outwards.
    int AddWing(float s, Vec3 shoulder, float flapDegrees = 12) {
        int i = b.Part(s > 0 ? "Wing_R" : "Wing_L", body, shoulder);
        if (flapDegrees != 0) anim.extras.push_back({i, 0, Vec3::forward(), flapDegrees * s});
        return i;
    }
    Entry Done() { return {b.Build(), anim}; }
};

struct LegSet {
    std::array<int, 4> id;  // FL, FR, BL, BR
    float frontLength, backLength;
};

// Four legs: where the hips are (body space) and how the legs look. Each leg hangs from its hip
// to the ground.
struct Legs4Def {
    float hipX = 0.1f;                              // hips at -hipX (left) and +hipX (right)
    float frontZ = 0.2f, backZ = -0.2f;             // front and back hips, along the body
    float frontHipY = -0.08f, backHipY = -0.08f;    // hip heights below (or above) the body centre
    float topRadius = 0.05f, bottomRadius = 0.04f;  // leg thickness at the hip and at the foot
    Color leg, foot;
    float footHeight = 0.04f;  // a hoof or paw of this height (0: none)
    int rings = 1;             // rings along the leg (more bend smoothly)
};

// Four legs hanging from hips to the ground, diagonal pairs in step.
LegSet Legs4(Rig& r, const Legs4Def& d);
// Two thin bird legs with three toes each, alternating.
std::array<int, 2> BirdLegs(Rig& r, float hipX, float hipY, float hipZ, float radius, Color c,
                            float toe = 0.09f);
// Flat webbed feet (ducks, penguins) instead of toes.
std::array<int, 2> WebbedLegs(Rig& r, float hipX, float hipY, float hipZ, float radius, Color c,
                              Vec3 foot);

// Horse-shaped body shared by the zebra and the donkey; the painters (optional) colour the
// torso, legs and head before the eyes go in.
struct EquineLook {
    Color coat, belly, hoof, earTip, mane, muzzle;
    float earLength;
    FacetPainter torso, legs, head;
    int rings = 1;  // bands along legs and neck, for stripes
};
void EquineBody(Rig& r, const EquineLook& k);

// --- the animals, by group (one file each) ----------------------------------------------------

// AnimalsPets.cpp
Entry Cat();
Entry Dog();
Entry Parrot();
Entry Rabbit();
Entry Tortoise();
// AnimalsSavanna.cpp
Entry Elephant();
Entry Flamingo();
Entry Gazelle();
Entry Hyena();
Entry Ostrich();
Entry Zebra();
// AnimalsForest.cpp
Entry Crow();
Entry Fox();
Entry Hog();
Entry Hornbill();
Entry Owl();
Entry Wolf();
// AnimalsFarm.cpp
Entry Chick();
Entry Cow();
Entry Donkey();
Entry Duck();
Entry Hen();
Entry Sheep();
// AnimalsCold.cpp
Entry MuskOx();
Entry Penguin();
Entry PolarBear();
Entry Reindeer();
Entry SeaLion();
Entry Walrus();

}  // namespace wm::models::animals
