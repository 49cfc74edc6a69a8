// The pets' models: cat, dog, parrot, rabbit, tortoise.
#include <cmath>

#include "game/models/AnimalRig.h"
#include "game/models/Palette.h"

namespace wm::models::animals {

// The body, head and tail are separate rig parts, and shapes are placed relative to the part they
// go into. Ellipsoid takes full widths while Eyes takes radii, hence the halved hs further down.
Entry Cat() {
    const Color coat = C(0xF2A65A), stripe = C(0xCF7A2A), cream = C(0xFFF1DC);
    Rig r("Cat", 0.42f);
    Ellipsoid(r.Torso(), {}, {0.36f, 0.34f, 0.7f}, coat, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.y < -0.09f) return cream;
        // The sine repeats every 2*pi/36, about 0.17 units along z, which fits four periods into
        // the 0.7 long body. Each facet takes one colour from its centre. The belly test comes
        // first and keeps the stripes off the underside.
        return std::sin(c.z * 36.f) > 0.35f ? stripe : coat;
    });
    Legs4(r, {.hipX = 0.11f,
              .frontZ = 0.22f,
              .backZ = -0.22f,
              .topRadius = 0.055f,
              .bottomRadius = 0.045f,
              .leg = coat,
              .foot = cream});
    r.AddHead({0, 0.14f, 0.3f});
    // This has to be a reference: a copy would take the shapes and leave the rig's own head mesh
    // empty.
    auto& H = r.Head();
    Vec3 hc{0, 0.1f, 0.06f}, hs{0.38f, 0.34f, 0.34f};
    Ellipsoid(H, hc, hs, coat);
    // Paint recolours what the mesh already holds, so this must stay ahead of the muzzle, nose and
    // ears or they would lose their own colours. The stripe marks the crown within 0.06 of the
    // centre line.
    H.Paint([=](Vec3 c, Vec3) { return c.y > 0.2f && std::fabs(c.x) < 0.06f ? stripe : coat; });
    Ellipsoid(H, {0, 0.04f, 0.2f}, {0.18f, 0.11f, 0.1f}, cream);
    Ball(H, {0, 0.085f, 0.25f}, 0.022f, palette::kPinkNose);
    for (float s : {-1.f, 1.f}) {
        ConeTo(H, {s * 0.1f, 0.2f, 0.04f}, {s * 0.15f, 0.38f, 0.03f}, 0.07f, coat, 4);
        ConeTo(H, {s * 0.1f, 0.21f, 0.07f}, {s * 0.14f, 0.34f, 0.06f}, 0.04f, C(0xF7B9C4), 4);
        // Doubling dy at the outer end fans the whiskers: they start at y 0.04 and 0.065 and end
        // at 0.03 and 0.08.
        for (float dy : {-0.01f, 0.015f})
            Stick(H, {s * 0.07f, 0.05f + dy, 0.24f}, {s * 0.2f, 0.05f + dy * 2.f, 0.24f}, 0.004f,
                  0.003f, cream, 3);
    }
    Eyes(H, hc, hs * 0.5f, 28, 12, 0.05f);
    int t = r.AddTail({0, 0.06f, -0.32f});
    Chain(r.Mesh(t), {{0, 0, 0}, {0, 0.18f, -0.1f}, {0, 0.34f, -0.06f}, {0, 0.42f, 0.02f}}, 0.035f,
          0.028f, coat);
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.y > 0.36f ? stripe : coat; });
    return r.Done();
}

Entry Dog() {
    const Color coat = C(0xC68642), ear = C(0x7A4A26), white = C(0xFFF6EA);
    Rig r("Dog", 0.46f);
    Ellipsoid(r.Torso(), {}, {0.38f, 0.36f, 0.74f}, coat, Quat::identity(), 12, 8);
    // Chest and saddle can't overlap, one needing z above 0.2 and the other z below 0.1, so these
    // two tests could be swapped without changing a facet.
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.z > 0.2f && c.y < 0.05f) return white;                            // chest
        if (c.y > 0.1f && c.z < 0.1f && c.z > -0.25f) return Shade(ear, 1.1f);  // saddle
        return coat;
    });
    Legs4(r, {.hipX = 0.12f,
              .frontZ = 0.23f,
              .backZ = -0.23f,
              .topRadius = 0.065f,
              .bottomRadius = 0.052f,
              .leg = coat,
              .foot = white,
              .footHeight = 0.05f});
    r.AddHead({0, 0.16f, 0.32f});
    auto& H = r.Head();
    Vec3 hc{0, 0.11f, 0.05f}, hs{0.34f, 0.32f, 0.32f};
    Ellipsoid(H, hc, hs, coat);
    Block(H, {0, 0.04f, 0.22f}, {0.17f, 0.13f, 0.2f}, white, 0.04f);
    Ball(H, {0, 0.095f, 0.32f}, 0.035f, palette::kNose);
    Block(H, {0, -0.02f, 0.28f}, {0.06f, 0.015f, 0.07f}, C(0xF28CA0), 0.006f, Rx(25));  // tongue
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.17f, 0.08f, 0.02f}, {0.07f, 0.24f, 0.13f}, ear, Rz(-s * 12));
    Eyes(H, hc, hs * 0.5f, 24, 18, 0.048f);
    // Red collar round the neck, tilted with it.
    H.Add(Torus(0.125f, 0.028f, 12, 4, C(0xE5484D)), {0, -0.02f, 0.0f}, Rx(-35));
    H.Add(Icosphere(0.03f, 0, palette::kGold), {0, -0.09f, 0.08f});
    int t = r.AddTail({0, 0.08f, -0.34f}, 25);
    Chain(r.Mesh(t), {{0, 0, 0}, {0, 0.14f, -0.08f}, {0, 0.26f, -0.1f}}, 0.035f, 0.022f, coat);
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.y > 0.2f ? white : coat; });
    return r.Done();
}

Entry Parrot() {
    const Color green = C(0x2FBF71), red = C(0xE5484D), blue = C(0x3B7BE8), yellow = C(0xFFD43B);
    Rig r("Parrot", 0.46f);
    Ellipsoid(r.Torso(), {0, 0.02f, 0}, {0.34f, 0.5f, 0.34f}, green, Rx(-14), 10, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.y > 0.12f && c.z > 0.0f ? red : green; });
    BirdLegs(r, 0.07f, -0.2f, 0.02f, 0.022f, C(0x7D7D85), 0.07f);
    r.AddHead({0, 0.24f, 0.05f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.02f};
    Ball(H, hc, 0.16f, red, 10, 7);
    // White face patches with the eyes in them, then the hooked beak.
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, OnEllipsoid(hc, {0.16f, 0.16f, 0.16f}, s * 55, 0) - Vec3{s * 0.02f, 0, 0},
                  {0.06f, 0.09f, 0.09f}, kWhite);
    Eyes(H, hc, {0.175f, 0.16f, 0.175f}, 58, 8, 0.04f, 0.6f);
    ConeTo(H, {0, 0.08f, 0.14f}, {0, 0.0f, 0.27f}, 0.065f, C(0xF1E6C8), 6);
    ConeTo(H, {0, 0.03f, 0.15f}, {0, -0.02f, 0.2f}, 0.04f, C(0x3B3B42), 5);
    Ellipsoid(H, {0, 0.22f, -0.02f}, {0.05f, 0.12f, 0.14f}, red, Rx(-20), 6, 5);  // crest
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.16f, 0.14f, -0.02f});
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.16f, -0.05f}, {0.07f, 0.38f, 0.22f}, green, Rx(-18), 8,
                  6);
        r.Mesh(w).Paint([=](Vec3 c, Vec3) {
            // Tested from the tip upwards: a facet at y = -0.3 passes both checks and must be
            // caught by the blue one first.
            if (c.y < -0.26f) return blue;
            if (c.y < -0.16f) return yellow;
            return green;
        });
    }
    // Unlike the other pets' tails, this one is given its axis and turns about the forward
    // direction.
    int t = r.AddTail({0, -0.16f, -0.14f}, 8, Vec3::forward());
    Ellipsoid(r.Mesh(t), {0, -0.16f, -0.16f}, {0.12f, 0.05f, 0.46f}, red, Rx(-45), 6, 5);
    Ellipsoid(r.Mesh(t), {0, -0.14f, -0.13f}, {0.08f, 0.05f, 0.4f}, blue, Rx(-52), 6, 5);
    return r.Done();
}

Entry Rabbit() {
    const Color fur = C(0xBFA58A), belly = C(0xF7F1E8), pink = C(0xF7B9C4);
    Rig r("Rabbit", 0.3f);
    Ellipsoid(r.Torso(), {0, 0.02f, -0.02f}, {0.4f, 0.42f, 0.5f}, fur, Rx(-15), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z > 0.08f && c.y < 0.06f ? belly : fur; });
    // Short front legs; big haunches on the back legs.
    const char* names[4] = {"Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"};
    // Phases are fractions of one stride, matched by index to the names: front left moves with
    // back right, and front right with back left half a cycle apart from them.
    const float phases[4] = {0, 0.5f, 0.5f, 0};
    for (int i = 0; i < 4; ++i) {
        float s = i % 2 == 0 ? -1.f : 1.f;
        bool front = i < 2;
        Vec3 hip{s * (front ? 0.09f : 0.14f), front ? -0.08f : -0.1f, front ? 0.16f : -0.1f};
        int l = r.AddLeg(names[i], hip, phases[i], 20);
        // bodyY plus the hip offset is the distance from hip to ground: 0.3 - 0.08 = 0.22 in
        // front, 0.3 - 0.1 = 0.2 behind. The feet are centred half their height above that point,
        // so they rest on the ground.
        float len = r.bodyY + hip.y;
        if (front) {
            Stick(r.Mesh(l), {0, 0, 0}, {0, -len + 0.03f, 0}, 0.045f, 0.04f, fur);
            Ellipsoid(r.Mesh(l), {0, -len + 0.025f, 0.03f}, {0.08f, 0.05f, 0.1f}, belly);
        } else {
            Ellipsoid(r.Mesh(l), {s * 0.02f, -0.04f, 0.0f}, {0.14f, 0.2f, 0.24f}, fur);
            Ellipsoid(r.Mesh(l), {s * 0.02f, -len + 0.03f, 0.06f}, {0.1f, 0.06f, 0.22f}, belly);
        }
    }
    r.AddHead({0, 0.2f, 0.16f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.3f, 0.28f, 0.3f};
    Ellipsoid(H, hc, hs, fur);
    Ellipsoid(H, {0, 0.02f, 0.16f}, {0.15f, 0.1f, 0.08f}, belly);
    Ball(H, {0, 0.06f, 0.2f}, 0.022f, palette::kPinkNose);
    Block(H, {0, -0.025f, 0.19f}, {0.04f, 0.035f, 0.012f}, kWhite, 0.004f);  // teeth
    for (float s : {-1.f, 1.f}) {
        Ellipsoid(H, {s * 0.065f, 0.38f, -0.0f}, {0.1f, 0.4f, 0.06f}, fur, Rz(-s * 8), 8, 6);
        // The pink lining is only 0.03 deep but sits 0.022 forward, so its front reaches z 0.037
        // against the fur's 0.03 and stays visible.
        Ellipsoid(H, {s * 0.066f, 0.37f, 0.022f}, {0.055f, 0.3f, 0.03f}, pink, Rz(-s * 8), 6, 5);
    }
    Eyes(H, hc, hs * 0.5f, 45, 14, 0.045f, 0.65f);
    int t = r.AddTail({0, -0.02f, -0.26f}, 10);
    r.Mesh(t).Add(Icosphere(0.08f, 1, kWhite));
    return r.Done();
}

Entry Tortoise() {
    const Color shell = C(0x6B8E3A), plate = C(0x4E6B2A), rim = C(0xC9A34A), skin = C(0x9DB36B);
    Rig r("Tortoise", 0.18f);
    r.anim.cycleSeconds = 1.5f;
    r.anim.bobHeight = 0.02f;
    // Domed shell with darker plates, a golden rim and a pale belly plate.
    MeshData dome = Lathe({{0, 0},
                           {0.42f, 0},
                           {0.44f, 0.06f},
                           {0.4f, 0.2f},
                           {0.3f, 0.33f},
                           {0.15f, 0.41f},
                           {0, 0.43f}},
                          9, shell);
    r.Torso().Add(dome, {0, -0.02f, 0}, Quat::identity(), {1, 1, 1.18f});
    // Facet positions here include the dome's 0.02 drop, so its flat base lies at y = -0.02 and
    // takes the belly colour.
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.y < 0.0f) return C(0xE3D08A);
        if (c.y < 0.06f) return rim;
        float a = std::atan2(c.z, c.x);
        // Nine sectors of 40 degrees: an angle of 0 gives 4.5, so cell 4. In the lower row 4 + 0
        // is even and gives a plate, in the upper row 4 + 1 is odd and gives plain shell.
        int cell = static_cast<int>(std::floor((a + kPi) / (2.f * kPi / 9.f)));
        int row = c.y < 0.2f ? 0 : 1;
        return (cell + row) % 2 == 0 ? plate : shell;
    });
    Legs4(r, {.hipX = 0.26f,
              .frontZ = 0.3f,
              .backZ = -0.3f,
              .frontHipY = 0.02f,
              .backHipY = 0.02f,
              .topRadius = 0.085f,
              .bottomRadius = 0.08f,
              .leg = skin,
              .foot = Shade(skin, 0.8f)});
    r.AddHead({0, 0.06f, 0.42f}, Quat::identity(), 6);
    auto& H = r.Head();
    // The neck is part of the head mesh, so neck and skull turn together about the pivot near the
    // front of the shell.
    Chain(H, {{0, 0, 0}, {0, 0.14f, 0.06f}, {0, 0.26f, 0.12f}}, 0.075f, 0.065f, skin);
    Vec3 hc{0, 0.32f, 0.18f}, hs{0.2f, 0.17f, 0.25f};
    Ellipsoid(H, hc, hs, skin);
    Eyes(H, hc, hs * 0.5f, 50, 15, 0.038f);
    // At this height the skull's surface lies at about z = 0.18 + 0.125 * 0.88 = 0.29 on the
    // centre line, so the mouth line rests on it. Moving hc or hs means moving this too.
    Stick(H, {-0.05f, 0.28f, 0.29f}, {0.05f, 0.28f, 0.29f}, 0.006f, 0.006f, Shade(skin, 0.6f), 3);
    int t = r.AddTail({0, 0.02f, -0.48f}, 10);
    ConeTo(r.Mesh(t), {0, 0, 0}, {0, -0.04f, -0.1f}, 0.04f, skin, 5);
    return r.Done();
}

}  // namespace wm::models::animals
