// The savanna's models: elephant, flamingo, gazelle, hyena, ostrich, zebra.
#include <cmath>

#include "game/models/AnimalRig.h"
#include "game/models/Palette.h"

namespace wm::models::animals {

Entry Elephant() {
    const Color grey = C(0x9AA0A8), dark = C(0x858B94), inner = C(0xE7A9B0), ivory = C(0xFFF8E7);
    Rig r("Elephant", 0.6f);
    r.anim.cycleSeconds = 1.2f;
    Ellipsoid(r.Torso(), {}, {0.66f, 0.6f, 0.92f}, grey, Quat::identity(), 12, 8);
    auto legs = Legs4(r, {.hipX = 0.2f,
                          .frontZ = 0.28f,
                          .backZ = -0.28f,
                          .frontHipY = -0.12f,
                          .backHipY = -0.12f,
                          .topRadius = 0.115f,
                          .bottomRadius = 0.105f,
                          .leg = grey,
                          .foot = C(0xD8D3C8),
                          .footHeight = 0.05f});
    (void)legs;
    r.AddHead({0, 0.12f, 0.42f});
    auto& H = r.Head();
    Vec3 hc{0, 0.1f, 0.08f}, hs{0.44f, 0.42f, 0.38f};
    Ellipsoid(H, hc, hs, grey);
    for (float s : {-1.f, 1.f}) {
        // The big flapping ears.
        Ellipsoid(H, {s * 0.28f, 0.08f, -0.04f}, {0.05f, 0.54f, 0.46f}, dark, Ry(-s * 35), 10, 7);
        // The pink inner ear is thinner and shifted outwards and forwards, so it shows on that
        // side only and the darker ear frames it.
        Ellipsoid(H, {s * 0.3f, 0.08f, -0.005f}, {0.03f, 0.42f, 0.34f}, inner, Ry(-s * 35), 8, 6);
        ConeTo(H, {s * 0.1f, -0.04f, 0.22f}, {s * 0.16f, -0.12f, 0.42f}, 0.035f, ivory, 6);
    }
    Eyes(H, hc, hs * 0.5f, 42, 14, 0.04f);
    // The trunk is its own part so it can sway.
    int trunk = r.b.Part("Trunk", r.head, {0, 0.04f, 0.25f});
    // Parented to the head, the trunk follows its movement and adds a sway of its own about the
    // right axis, which swings it fore and aft. The entry in extras refers to the part by the
    // index Part returned.
    r.anim.extras.push_back({trunk, 0.1f, Vec3::right(), 10});
    Chain(r.Mesh(trunk),
          {{0, 0, 0}, {0, -0.15f, 0.1f}, {0, -0.3f, 0.13f}, {0, -0.42f, 0.17f}, {0, -0.46f, 0.25f}},
          0.1f, 0.05f, grey, 7);
    // Sampled once per facet, at its centre: the sine repeats about every 0.09 in height and stays
    // above 0.8 for about a fifth of that, so dark facets are the exception.
    r.Mesh(trunk).Paint([=](Vec3 c, Vec3) { return std::sin(c.y * 70.f) > 0.8f ? dark : grey; });
    int t = r.AddTail({0, 0.05f, -0.45f}, 15);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.26f, -0.06f}, 0.025f, 0.015f, grey, 4);
    Ellipsoid(r.Mesh(t), {0, -0.28f, -0.065f}, {0.05f, 0.08f, 0.05f}, C(0x4A4D52), Quat::identity(),
              5, 4);
    return r.Done();
}

Entry Flamingo() {
    const Color pink = C(0xFF8FB1), deep = C(0xF06292), leg = C(0xE56B8F);
    Rig r("Flamingo", 0.74f);
    Ellipsoid(r.Torso(), {}, {0.3f, 0.28f, 0.46f}, pink, Rx(-8), 10, 7);
    // BirdLegs fills r.anim.legs with the two legs, so it has to run before the knees are looked
    // up through that list.
    BirdLegs(r, 0.05f, -0.06f, 0.0f, 0.018f, leg, 0.08f);
    // Knees: a small bump halfway down each leg.
    for (int i = 0; i < 2; ++i)
        Ball(r.Mesh(r.anim.legs[static_cast<size_t>(i)].part), {0, -0.36f, 0}, 0.028f, leg, 6, 4);
    r.AddHead({0, 0.06f, 0.18f}, Quat::identity(), 6);
    auto& H = r.Head();
    Chain(H, {{0, 0, 0}, {0, 0.14f, 0.08f}, {0, 0.28f, 0.0f}, {0, 0.42f, 0.02f}}, 0.04f, 0.032f,
          pink, 6);
    Vec3 hc{0, 0.47f, 0.05f};
    Ball(H, hc, 0.075f, pink);
    Eyes(H, hc, {0.075f, 0.075f, 0.075f}, 60, 12, 0.024f);
    // The bent beak: pale, with a black tip pointing down.
    Stick(H, {0, 0.47f, 0.11f}, {0, 0.44f, 0.19f}, 0.032f, 0.024f, C(0xFCE4EC), 5);
    ConeTo(H, {0, 0.44f, 0.18f}, {0, 0.37f, 0.22f}, 0.024f, kBlack, 5);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.12f, 0.05f, 0.02f}, 8);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.02f, -0.1f}, {0.07f, 0.18f, 0.36f}, deep, Rx(-10), 8,
                  6);
        r.Mesh(w).Paint([=](Vec3 c, Vec3) { return c.z < -0.22f ? kBlack : deep; });
    }
    int t = r.AddTail({0, 0.04f, -0.22f}, 6);
    ConeTo(r.Mesh(t), {0, 0, 0}, {0, 0.04f, -0.14f}, 0.06f, pink, 5);
    return r.Done();
}

Entry Gazelle() {
    const Color tan = C(0xD2A064), belly = C(0xFAF3E6), band = C(0x5C3A21), horn = C(0x3B2F2F);
    Rig r("Gazelle", 0.64f);
    Ellipsoid(r.Torso(), {}, {0.26f, 0.3f, 0.62f}, tan, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        // Order matters: everything below -0.07 would also pass the next test, so the band is what
        // is left between -0.07 and -0.025.
        if (c.y < -0.07f) return belly;
        if (c.y < -0.025f) return band;  // the dark side stripe
        return tan;
    });
    Legs4(r, {.hipX = 0.08f,
              .frontHipY = -0.06f,
              .backHipY = -0.06f,
              .topRadius = 0.035f,
              .bottomRadius = 0.022f,
              .leg = tan,
              .foot = kBlack,
              .footHeight = 0.03f});
    r.AddHead({0, 0.1f, 0.25f});
    auto& H = r.Head();
    Stick(H, {0, -0.02f, 0}, {0, 0.25f, 0.08f}, 0.07f, 0.05f, tan);
    Vec3 hc{0, 0.3f, 0.13f}, hs{0.14f, 0.15f, 0.26f};
    Ellipsoid(H, hc, hs, tan, Rx(20), 8, 6);
    // Covers neck and skull in one pass, but the neck stops short of z 0.18, so the pale patches
    // land on the skull only. Nose and ears are added later and keep their colours.
    H.Paint([=](Vec3 c, Vec3) {
        return c.z > 0.18f && std::fabs(c.x) > 0.03f && c.y < 0.31f ? belly : tan;
    });
    Ball(H, {0, 0.27f, 0.25f}, 0.022f, kBlack);
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.08f, 0.37f, 0.06f}, {0.12f, 0.04f, 0.06f}, tan, Rz(-s * 30), 6, 4);
    // Long ringed horns curving back.
    size_t hornStart = H.triangleCount();
    for (float s : {-1.f, 1.f})
        Chain(H,
              {{s * 0.035f, 0.36f, 0.1f},
               {s * 0.05f, 0.52f, 0.05f},
               {s * 0.06f, 0.62f, -0.05f},
               {s * 0.07f, 0.66f, -0.01f}},
              0.022f, 0.01f, horn, 5);
    // The sine repeats every 0.052 in height and is sampled at facet centres, so which facets turn
    // light depends on the horn points and would shift if those moved.
    H.Paint([=](Vec3 c, Vec3) { return std::sin(c.y * 120.f) > 0.6f ? Shade(horn, 1.7f) : horn; },
            hornStart);
    Eyes(H, hc, hs * 0.5f, 62, 10, 0.03f);
    int t = r.AddTail({0, 0.08f, -0.3f}, 20);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.1f, -0.05f}, 0.025f, 0.015f, kBlack, 4);
    return r.Done();
}

Entry Hyena() {
    const Color sand = C(0xC8A66B), spot = C(0x5E4025), muzzle = C(0x4A3A2A);
    Rig r("Hyena", 0.52f);
    // Sloping back: front higher than the hind quarters.
    Ellipsoid(r.Torso(), {}, {0.36f, 0.4f, 0.74f}, sand, Rx(-9), 12, 8);
    // Position is cut into cubes of 0.05 a side, and facets centred in the same cube hash to the
    // same value. That joins neighbouring facets into blotches; the 0.3 threshold sets how many
    // cubes turn dark.
    auto spots = [=](Vec3 c, Vec3) {
        return Hash01(std::floor(c.x * 20.f), std::floor(c.y * 20.f), std::floor(c.z * 20.f)) < 0.3f
                   ? spot
                   : sand;
    };
    // Painted before the mane is added, so the mane keeps its solid colour.
    r.Torso().Paint(spots);
    Chain(r.Torso(), {{0, 0.16f, -0.2f}, {0, 0.22f, 0.05f}, {0, 0.24f, 0.3f}}, 0.035f, 0.05f,
          muzzle, 4);  // mane
    // Back hips sit 0.14 lower than the front ones, so the back legs are 0.38 long against 0.52,
    // in step with the sloping body.
    auto legs = Legs4(r, {.hipX = 0.11f,
                          .frontZ = 0.22f,
                          .backZ = -0.24f,
                          .frontHipY = 0.0f,
                          .backHipY = -0.14f,
                          .topRadius = 0.06f,
                          .bottomRadius = 0.045f,
                          .leg = sand,
                          .foot = muzzle});
    for (int id : legs.id) r.Mesh(id).Paint(spots);
    r.AddHead({0, 0.16f, 0.34f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.06f}, hs{0.3f, 0.28f, 0.3f};
    Ellipsoid(H, hc, hs, sand);
    Block(H, {0, 0.02f, 0.22f}, {0.15f, 0.13f, 0.18f}, muzzle, 0.04f);
    Ball(H, {0, 0.07f, 0.31f}, 0.03f, kBlack);
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.11f, 0.25f, 0.0f}, {0.1f, 0.13f, 0.05f}, muzzle, Rz(-s * 20), 7, 5);
    Eyes(H, hc, hs * 0.5f, 30, 18, 0.045f);
    int t = r.AddTail({0, 0.02f, -0.36f}, 18);
    Chain(r.Mesh(t), {{0, 0, 0}, {0, -0.12f, -0.08f}, {0, -0.22f, -0.1f}}, 0.03f, 0.045f, muzzle,
          5);
    return r.Done();
}

Entry Ostrich() {
    const Color feathers = C(0x2E2B2F), plume = C(0xF7F5F0), skin = C(0xD9A5A0);
    Rig r("Ostrich", 0.7f);
    Ellipsoid(r.Torso(), {}, {0.46f, 0.38f, 0.56f}, feathers, Rx(-6), 12, 8);
    // No tail part is added; the pale facets at the upper rear of the body stand in for one.
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z < -0.2f && c.y > -0.05f ? plume : feathers; });
    auto legs = BirdLegs(r, 0.1f, -0.08f, 0.0f, 0.038f, skin, 0.12f);
    for (int id : legs)
        Ellipsoid(r.Mesh(id), {0, -0.1f, 0}, {0.12f, 0.22f, 0.14f}, skin, Quat::identity(), 7, 5);
    r.AddHead({0, 0.12f, 0.22f}, Quat::identity(), 6);
    auto& H = r.Head();
    Chain(H, {{0, 0, 0}, {0, 0.22f, 0.06f}, {0, 0.4f, 0.06f}, {0, 0.52f, 0.1f}}, 0.05f, 0.03f, skin,
          6);
    Vec3 hc{0, 0.56f, 0.12f};
    Ellipsoid(H, hc, {0.13f, 0.12f, 0.15f}, skin);
    Eyes(H, hc, {0.065f, 0.06f, 0.075f}, 55, 12, 0.032f, 0.6f);
    Block(H, {0, 0.54f, 0.22f}, {0.07f, 0.035f, 0.1f}, C(0xE0B080), 0.012f);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.2f, 0.08f, 0}, 15);
        Ellipsoid(r.Mesh(w), {s * 0.03f, -0.06f, -0.08f}, {0.08f, 0.26f, 0.34f}, feathers, Rx(-15),
                  8, 6);
        r.Mesh(w).Paint([=](Vec3 c, Vec3) { return c.z < -0.16f ? plume : feathers; });
    }
    return r.Done();
}

Entry Zebra() {
    Rig r("Zebra", 0.66f);
    EquineLook k{kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, 0.14f, nullptr, nullptr, nullptr};
    k.rings = 9;
    // Every other ring of facets round the body is black; the rings sit at equal latitude
    // steps from the tail pole to the chest pole.
    k.torso = [](Vec3 c, Vec3) {
        // The clamp keeps asin within its domain when c.z goes past 0.4; otherwise the result
        // would be NaN.
        float lat = std::asin(std::clamp(c.z / 0.4f, -1.f, 1.f)) * kRad2Deg;
        int ring = static_cast<int>(std::floor((lat + 90.f) / (180.f / 14.f)));
        // Example: c.z = 0.2 is latitude 30, 120 / 12.86 = 9.3, ring 9, black. Ring 13 is odd too
        // but is excluded, so the chest end stays white.
        return ring % 2 == 1 && ring < 13 ? kBlack : kWhite;
    };
    // Legs run from y = 0.04 down to the hoof top in nine equal rings.
    const float legTop = 0.04f, legBottom = -(0.66f - 0.08f - 0.05f);
    k.legs = [=](Vec3 c, Vec3) {
        if (c.y < legBottom) return kBlack;  // hoof
        int ring = static_cast<int>(std::floor((legTop - c.y) / ((legTop - legBottom) / 9.f)));
        // At y = -0.2 the ring is 0.24 / 0.063 = 3.8, so ring 3, black. Above legTop it is
        // negative, and since -1 % 2 is -1 in C++, the top stays white.
        return ring % 2 == 1 ? kBlack : kWhite;
    };
    // Neck bands follow the neck's axis and carry on across the face; the nose is dark.
    const Vec3 neckA{0, -0.04f, -0.02f}, neckB{0, 0.28f, 0.14f};
    k.head = [=](Vec3 c, Vec3) {
        if (c.z > 0.38f) return kBlack;
        Vec3 axis = neckB - neckA;
        // Projects the facet onto the neck axis: t is 0 at neckA and 1 at neckB, and runs past 1
        // over the face.
        float t = Dot(c - neckA, axis) / axis.sqrMagnitude();
        // Adding 9 keeps the value non-negative down to t = -1, so the odd test works there too.
        // Halfway up the neck, t = 0.5 gives 13.5, band 13, black.
        return static_cast<int>(std::floor(t * 9.f + 9.f)) % 2 == 1 ? kBlack : kWhite;
    };
    EquineBody(r, k);
    return r.Done();
}

}  // namespace wm::models::animals
