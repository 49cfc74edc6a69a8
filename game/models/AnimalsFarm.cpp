// The farm's models: chick, cow, donkey, duck, hen, sheep.
#include <cmath>

#include "game/models/AnimalRig.h"
#include "game/models/Palette.h"

namespace wm::models::animals {

Entry Chick() {
    const Color yellow = C(0xFFD93B), orange = C(0xFF9F1C);
    Rig r("Chick", 0.26f);
    Ellipsoid(r.Torso(), {}, {0.4f, 0.38f, 0.42f}, yellow, Quat::identity(), 10, 7);
    // The hips are 0.14 above the ground and inside the torso, whose underside is at 0.07, so
    // little of each leg shows.
    BirdLegs(r, 0.07f, -0.12f, 0.03f, 0.02f, orange, 0.06f);
    r.AddHead({0, 0.2f, 0.06f}, Quat::identity(), 8);
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.0f};
    Ball(H, hc, 0.16f, yellow, 10, 7);
    Eyes(H, hc, {0.16f, 0.16f, 0.16f}, 35, 12, 0.04f, 0.65f);
    ConeTo(H, {0, 0.05f, 0.14f}, {0, 0.04f, 0.24f}, 0.045f, orange, 5);
    // Rz turns one upright offset into a fan of three tuft cones: at 20 degrees a tip moves 0.034
    // sideways and ends at y 0.314. The shared base at 0.22 is just under the top of the head at
    // 0.24.
    for (float a : {-20.f, 0.f, 20.f})
        ConeTo(H, {0, 0.22f, 0}, Vec3{0, 0.22f, 0} + Rz(a) * Vec3{0, 0.1f, 0}, 0.025f, yellow, 4);
    for (float s : {-1.f, 1.f}) {
        // AddWing multiplies the flap by the side, so both wings lift outwards together although
        // they get the same 20 degrees.
        int w = r.AddWing(s, {s * 0.18f, 0.04f, 0}, 20);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.02f}, {0.06f, 0.18f, 0.2f},
                  Shade(yellow, 0.95f), Quat::identity(), 7, 5);
    }
    return r.Done();
}

Entry Cow() {
    const Color white = C(0xF7F7F2), patch = kBlack, muzzle = C(0xF4B6C2), horn = C(0xEFE6D0);
    Rig r("Cow", 0.62f);
    Ellipsoid(r.Torso(), {}, {0.5f, 0.5f, 0.95f}, white, Quat::identity(), 12, 8);
    // Black patches: a few blobs on the flanks.
    const std::array<Vec3, 6> blobs = {Vec3{0.22f, 0.08f, 0.2f}, {-0.24f, 0.02f, -0.18f},
                                       {0.2f, -0.05f, -0.3f},    {-0.15f, 0.18f, 0.25f},
                                       {0.05f, 0.24f, -0.05f},   {-0.22f, -0.1f, 0.32f}};
    // Each blob is a sphere of radius 0.16 that cuts a round patch out of the surface, and
    // overlapping blobs simply merge. The udder joins this mesh only after the painting, so it
    // keeps its pink.
    r.Torso().Paint([=](Vec3 c, Vec3) {
        for (auto& b : blobs)
            if ((c - b).magnitude() < 0.16f) return patch;
        return white;
    });
    auto legs = Legs4(r, {.hipX = 0.15f,
                          .frontZ = 0.3f,
                          .backZ = -0.3f,
                          .frontHipY = -0.1f,
                          .backHipY = -0.1f,
                          .topRadius = 0.07f,
                          .bottomRadius = 0.06f,
                          .leg = white,
                          .foot = C(0x4A4D52),
                          .footHeight = 0.05f});
    // Entries 0 and 3 are the front left and back right legs. Heights count down from the hip,
    // 0.52 above the ground, so these limits lie 0.27 and 0.32 up.
    r.Mesh(legs.id[0]).Paint([=](Vec3 c, Vec3) { return c.y > -0.25f ? patch : white; });
    r.Mesh(legs.id[3]).Paint([=](Vec3 c, Vec3) { return c.y > -0.2f ? patch : white; });
    // Udder under the belly.
    Ellipsoid(r.Torso(), {0, -0.24f, -0.22f}, {0.18f, 0.1f, 0.16f}, muzzle, Quat::identity(), 7, 5);
    r.AddHead({0, 0.12f, 0.46f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.06f}, hs{0.32f, 0.32f, 0.34f};
    Ellipsoid(H, hc, hs, white);
    // Only the plain head exists yet. Painting later would turn the muzzle, nostrils, horns and
    // eyes white or black as well.
    H.Paint([=](Vec3 c, Vec3) { return c.x > 0.02f && c.y > 0.1f ? patch : white; });
    Ellipsoid(H, {0, -0.02f, 0.2f}, {0.3f, 0.2f, 0.16f}, muzzle);
    for (float s : {-1.f, 1.f}) {
        // The nostrils sit at z 0.28, the front of the muzzle (0.2 plus half of 0.16), so they
        // must follow any change to it.
        Ball(H, {s * 0.06f, -0.0f, 0.28f}, 0.02f, C(0x8E4A5A), 5, 4);
        ConeTo(H, {s * 0.1f, 0.22f, 0.02f}, {s * 0.2f, 0.3f, 0.0f}, 0.035f, horn, 5);
        Ellipsoid(H, {s * 0.2f, 0.14f, 0.0f}, {0.14f, 0.06f, 0.09f}, white, Rz(-s * 15), 6, 4);
    }
    Eyes(H, hc, hs * 0.5f, 38, 20, 0.042f);
    int t = r.AddTail({0, 0.14f, -0.46f}, 18);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.4f, -0.06f}, 0.022f, 0.016f, white, 4);
    // The tuft spans y -0.49 to -0.39 and so swallows the end of the tail rod at -0.4.
    Ellipsoid(r.Mesh(t), {0, -0.44f, -0.065f}, {0.06f, 0.1f, 0.06f}, patch, Quat::identity(), 6, 4);
    return r.Done();
}

Entry Donkey() {
    const Color grey = C(0x9C9590), light = C(0xDAD4CE), dark = C(0x4E4946);
    Rig r("Donkey", 0.58f);
    // The values follow the field order of EquineLook: coat, belly, hoof, ear tip, mane, muzzle,
    // ear length, then the three painters. A field inserted there would shift the colours without
    // an error, as most share one type.
    EquineLook k{grey, light, dark, dark, dark, light, 0.3f, nullptr, nullptr, nullptr};
    // A dark stripe along the back.
    k.torso = [=](Vec3 c, Vec3) {
        // Belly first, then a stripe 0.14 wide along the top, and the coat for the rest.
        if (c.y < -0.12f) return light;
        if (c.y > 0.17f && std::fabs(c.x) < 0.07f) return dark;
        return grey;
    };
    // The look is read here, so the torso painter has to be set before this call. The legs and
    // head painters stay null, which the struct allows.
    EquineBody(r, k);
    return r.Done();
}

Entry Duck() {
    const Color white = C(0xFFFFFF), orange = C(0xFF9F1C), grey = C(0xD9DEE5);
    Rig r("Duck", 0.34f);
    r.anim.waddleDegrees = 8;
    Ellipsoid(r.Torso(), {}, {0.4f, 0.34f, 0.58f}, white, Rx(-6), 10, 7);
    // Short upturned tail.
    r.Torso().Add(Cone(0.1f, 0.18f, 6, white), {0, 0.08f, -0.3f}, AlongY({0, 0.6f, -1}));
    WebbedLegs(r, 0.08f, -0.12f, 0.02f, 0.022f, orange, {0.1f, 0.02f, 0.12f});
    r.AddHead({0, 0.14f, 0.2f}, Quat::identity(), 8);
    auto& H = r.Head();
    // The neck is part of the head, so it nods along; its lower end is sunk in the torso to hide
    // the joint.
    Stick(H, {0, -0.02f, 0}, {0, 0.12f, 0.02f}, 0.08f, 0.07f, white);
    Vec3 hc{0, 0.18f, 0.04f};
    Ball(H, hc, 0.14f, white, 10, 7);
    Eyes(H, hc, {0.14f, 0.14f, 0.14f}, 50, 12, 0.034f, 0.65f);
    // The bill runs from z 0.12 to 0.28, and the head's surface is near 0.17 there, so its back
    // end is buried in the head.
    Block(H, {0, 0.14f, 0.2f}, {0.14f, 0.045f, 0.16f}, orange, 0.015f);  // flat bill
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.17f, 0.04f, 0.0f});
        Ellipsoid(r.Mesh(w), {s * 0.01f, -0.04f, -0.06f}, {0.06f, 0.2f, 0.36f}, white, Rx(-8), 8,
                  6);
        // The wing ends near z -0.24, so this greys about the last 0.06, like darker wing tips.
        r.Mesh(w).Paint([=](Vec3 c, Vec3) { return c.z < -0.18f ? grey : white; });
    }
    return r.Done();
}

Entry Hen() {
    const Color brown = C(0xB5562E), tail = C(0x5A2A1A), red = C(0xE5484D), yellow = C(0xF2B33D);
    Rig r("Hen", 0.38f);
    Ellipsoid(r.Torso(), {}, {0.4f, 0.4f, 0.5f}, brown, Rx(-6), 10, 7);
    // Speckles come from a hash of cells 1/18 wide. Cells below 0.2 get the lighter brown, so a
    // higher limit gives more speckles and a higher factor gives finer ones.
    r.Torso().Paint([=](Vec3 c, Vec3) {
        return Hash01(std::floor(c.x * 18.f), std::floor(c.y * 18.f), std::floor(c.z * 18.f)) < 0.2f
                   ? Shade(brown, 1.2f)
                   : brown;
    });
    BirdLegs(r, 0.07f, -0.16f, 0.02f, 0.022f, yellow, 0.07f);
    r.AddHead({0, 0.2f, 0.16f}, Quat::identity(), 10);
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.02f};
    Ball(H, hc, 0.14f, brown, 10, 7);
    Eyes(H, hc, {0.14f, 0.14f, 0.14f}, 50, 14, 0.034f, 0.65f);
    ConeTo(H, {0, 0.07f, 0.12f}, {0, 0.04f, 0.22f}, 0.04f, yellow, 5);
    // Red comb on top, wattle below the beak.
    for (int i = 0; i < 3; ++i)
        Ball(H, {0, 0.22f + (i == 1 ? 0.02f : 0.0f), 0.06f - 0.05f * static_cast<float>(i)}, 0.045f,
             red, 6, 5);
    Ellipsoid(H, {0, -0.02f, 0.13f}, {0.05f, 0.09f, 0.05f}, red, Quat::identity(), 6, 4);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.17f, 0.06f, 0}, 15);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.04f}, {0.06f, 0.22f, 0.32f},
                  Shade(brown, 0.85f), Rx(-8), 8, 6);
    }
    // The forward axis makes the tail fan rock from side to side instead of turning about the
    // vertical. Each feather's centre and tilt are turned by the same Rz(a), and its lower end
    // lands close to the pivot, so the three spread from one point.
    int t = r.AddTail({0, 0.06f, -0.2f}, 8, Vec3::forward());
    for (float a : {-18.f, 0.f, 18.f})
        Ellipsoid(r.Mesh(t), Rz(a) * Vec3{0, 0.14f, -0.06f}, {0.05f, 0.32f, 0.12f}, tail,
                  Rz(a) * Rx(-25), 6, 5);
    return r.Done();
}

Entry Sheep() {
    const Color wool = C(0xF5F3EE), face = C(0x2B2B30);
    Rig r("Sheep", 0.5f);
    // Woolly puffs round a core.
    Ellipsoid(r.Torso(), {}, {0.46f, 0.42f, 0.7f}, wool, Quat::identity(), 10, 7);
    const std::array<Vec3, 10> puffs = {Vec3{0, 0.16f, 0.2f},   {0, 0.18f, -0.1f},
                                        {0.16f, 0.08f, 0.14f},  {-0.16f, 0.08f, 0.14f},
                                        {0.17f, 0.06f, -0.18f}, {-0.17f, 0.06f, -0.18f},
                                        {0.12f, -0.1f, 0.02f},  {-0.12f, -0.1f, 0.02f},
                                        {0, 0.02f, -0.32f},     {0, 0.06f, 0.3f}};
    // Size and shade cycle separately: radii run 0.15, 0.17, 0.19 and shades alternate 0.97 and
    // 1.0, so the pattern repeats after six puffs. Puff 5 gets 0.19 and 1.0. Left and right
    // partners are neighbours in the list and so differ in size, which keeps the fleece uneven.
    for (size_t i = 0; i < puffs.size(); ++i)
        r.Torso().Add(Icosphere(0.15f + 0.02f * static_cast<float>(i % 3), 1,
                                Shade(wool, 0.97f + 0.03f * static_cast<float>(i % 2))),
                      puffs[i]);
    // Hip positions along the body and hip heights keep their defaults, so the legs are 0.42 long.
    // A foot height of 0 leaves out the hoof.
    Legs4(r, {.hipX = 0.12f,
              .topRadius = 0.04f,
              .bottomRadius = 0.035f,
              .leg = face,
              .foot = face,
              .footHeight = 0.0f});
    r.AddHead({0, 0.12f, 0.34f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.1f}, hs{0.2f, 0.24f, 0.28f};
    // Rx(20) tips the face downwards, while the eyes below are placed on the same ellipsoid
    // without the tilt.
    Ellipsoid(H, hc, hs, face, Rx(20), 8, 6);
    H.Add(Icosphere(0.1f, 1, wool), {0, 0.18f, 0.04f});  // tuft on the head
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.13f, 0.1f, 0.04f}, {0.14f, 0.05f, 0.07f}, face, Rz(-s * 20), 6, 4);
    Eyes(H, hc, hs * 0.5f, 45, 15, 0.036f);
    int t = r.AddTail({0, 0.06f, -0.4f}, 20);
    r.Mesh(t).Add(Icosphere(0.07f, 1, wool));
    return r.Done();
}

}  // namespace wm::models::animals
