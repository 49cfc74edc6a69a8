// The cold lands' models: musk ox, penguin, polar bear, reindeer, sea lion, walrus.
#include <cmath>

#include "game/models/AnimalRig.h"
#include "game/models/Palette.h"

namespace wm::models::animals {

namespace {

// Seal-like body with flippers, shared by the sea lion and the walrus. The torso is raised at
// the front by `lift` degrees; the front flippers prop up the chest, the hind ones trail behind.
void Pinniped(Rig& r, Vec3 torsoSize, float lift, Color coat, Color flipper, float flipperSize) {
    r.anim.cycleSeconds = 1.2f;
    Ellipsoid(r.Torso(), {}, torsoSize, coat, Rx(-lift), 12, 8);
    const char* names[4] = {"Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"};
    // Diagonal flippers share a phase: front left moves with hind right, front right with hind
    // left.
    const float phases[4] = {0, 0.5f, 0.5f, 0};
    // Turning +z and -y by the torso's own rotation gives its long axis and its underside, so the
    // hips follow the lift. At the sea lion's 32 degrees, axis is about (0, 0.53, 0.85) and down
    // about (0, -0.85, 0.53).
    Vec3 axis = Rx(-lift) * Vec3{0, 0, 1}, down = Rx(-lift) * Vec3{0, -1, 0};
    float hz = torsoSize.z * 0.5f, hy = torsoSize.y * 0.5f;
    Vec3 chest = axis * (hz * 0.35f) + down * (hy * 0.5f);
    // For the sea lion the chest comes out near y 0.01, z 0.18 and the tail near y -0.26, z -0.27.
    // With the body at 0.36, that leaves the hind flippers about 0.10 of height to the ground.
    Vec3 tail = axis * (-hz * 0.8f) + down * (hy * 0.45f);
    for (int i = 0; i < 4; ++i) {
        float s = i % 2 == 0 ? -1.f : 1.f;
        bool front = i < 2;
        Vec3 hip = front ? Vec3{s * torsoSize.x * 0.36f, chest.y, chest.z}
                         : Vec3{s * 0.07f, tail.y, tail.z};
        int l = r.AddLeg(names[i], hip, phases[i], 20);
        // hip.y is measured from the body, which sits bodyY above the ground, so y = -len in the
        // leg's own space is ground level.
        float len = r.bodyY + hip.y;  // down to the ground
        if (front) {
            // A broad paddle from the shoulder out and down to the ground.
            Vec3 dir = Vec3{s * 0.55f, -1.f, 0.25f}.normalized();
            // The paddle slants, so it must be longer than the height it covers: dir.y is about
            // -0.86, and a len of 0.37 needs a reach of about 0.43.
            float reach = len / -dir.y;
            // The centre at 0.45 of the reach plus a half length of 0.55 puts the lower tip at
            // exactly one reach, on the ground. The upper end starts slightly behind the hip,
            // inside the body. Change both factors together.
            Ellipsoid(r.Mesh(l), dir * (reach * 0.45f), {0.06f, reach * 1.1f, flipperSize * 1.2f},
                      flipper, AlongY(dir), 8, 6);
        } else {
            // The hind flipper is 0.05 thick and centred 0.03 up, so it clears the ground by
            // 0.005. The factor s mirrors its turn on the two sides.
            Ellipsoid(r.Mesh(l), {s * 0.07f, -len + 0.03f, -0.1f},
                      {0.16f, 0.05f, flipperSize * 1.4f}, flipper, Ry(s * 25), 8, 6);
            Stick(r.Mesh(l), {0, 0.02f, 0}, {s * 0.04f, -len + 0.04f, -0.06f}, 0.07f, 0.045f, coat,
                  6);
        }
    }
}

}  // namespace

Entry MuskOx() {
    const Color coat = C(0x3E2B1F), shag = C(0x2E1F16), boss = C(0xD9CBB0), legs = C(0xCDB89A);
    Rig r("Musk Ox", 0.56f);
    r.anim.cycleSeconds = 1.2f;
    Ellipsoid(r.Torso(), {}, {0.6f, 0.54f, 0.9f}, coat, Quat::identity(), 12, 8);
    // Shoulder hump: its top is at 0.2 + 0.17 = 0.37, which is 0.1 above the top of the main
    // torso.
    Ellipsoid(r.Torso(), {0, 0.2f, 0.22f}, {0.48f, 0.34f, 0.42f}, coat, Quat::identity(), 10, 6);
    // The long shaggy skirt that hangs almost to the ground.
    MeshData skirt =
        Lathe({{0.2f, -0.4f}, {0.35f, -0.4f}, {0.32f, -0.1f}, {0.27f, 0.06f}}, 12, shag);
    // The lathe makes a round skirt, and the z scale stretches it to fit the long body: the widest
    // radius of 0.35 becomes 0.525 lengthwise. Its hem at y -0.4 hangs 0.16 above the ground.
    r.Torso().Add(skirt, {}, Quat::identity(), {1, 1, 1.5f});
    // Painting comes after the skirt is added so that both shapes blend at y -0.12. The hash uses
    // only x and z, in cells 1/30 wide, so a cell keeps its colour at every height and the lighter
    // bits read as vertical strands.
    r.Torso().Paint([=](Vec3 c, Vec3) {
        return c.y < -0.12f && Hash01(std::floor(c.x * 30.f), 0, std::floor(c.z * 30.f)) < 0.35f
                   ? coat
                   : (c.y < -0.12f ? shag : coat);
    });
    Legs4(r, {.hipX = 0.15f,
              .frontZ = 0.26f,
              .backZ = -0.26f,
              .frontHipY = -0.14f,
              .backHipY = -0.14f,
              .topRadius = 0.075f,
              .bottomRadius = 0.065f,
              .leg = legs,
              .foot = C(0x3A3A3A)});
    r.AddHead({0, 0.02f, 0.44f});
    // AddHead has to run first, because the rig's head index is -1 until then.
    auto& H = r.Head();
    Vec3 hc{0, -0.02f, 0.08f}, hs{0.3f, 0.32f, 0.34f};
    Ellipsoid(H, hc, hs, coat);
    Ellipsoid(H, {0, -0.1f, 0.22f}, {0.18f, 0.14f, 0.1f}, C(0x6B5A4A));
    // The boss reaches x = 0.15 on each side, so the horns, which start at 0.14, grow out of it
    // without a gap.
    Block(H, {0, 0.14f, 0.06f}, {0.3f, 0.06f, 0.14f}, boss, 0.025f);
    // Horns: flat boss, then down beside the face and up at the tips.
    for (float s : {-1.f, 1.f})
        Chain(H,
              {{s * 0.14f, 0.14f, 0.06f},
               {s * 0.22f, 0.06f, 0.06f},
               {s * 0.22f, -0.1f, 0.1f},
               {s * 0.27f, -0.06f, 0.18f}},
              0.045f, 0.018f, boss, 5);
    // Eyes takes half extents while hs holds full sizes, hence the 0.5.
    Eyes(H, hc, hs * 0.5f, 42, 10, 0.036f);
    return r.Done();
}

Entry Penguin() {
    const Color black = C(0x23232B), white = C(0xFFFFFF), orange = C(0xFF9F1C);
    Rig r("Penguin", 0.44f);
    r.anim.waddleDegrees = 10;
    Ellipsoid(r.Torso(), {}, {0.44f, 0.7f, 0.42f}, black, Quat::identity(), 12, 9);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        // Dividing by the torso's half depth and half width gives values from about -1 to 1. White
        // covers z above roughly 0.03 where x stays within about 0.18 of the middle.
        float front = c.z / 0.21f, side = std::fabs(c.x) / 0.22f;
        return front > 0.15f && side < 0.8f ? white : black;
    });
    WebbedLegs(r, 0.09f, -0.32f, 0.04f, 0.03f, orange, {0.1f, 0.025f, 0.14f});
    r.AddHead({0, 0.34f, 0.0f}, Quat::identity(), 6);
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.0f};
    // The drawing on H is finished before AddWing adds more parts, so it does not matter here
    // whether adding a part moves the stored meshes.
    Ball(H, hc, 0.17f, black, 10, 7);
    Eyes(H, hc, {0.17f, 0.17f, 0.17f}, 30, 14, 0.04f);
    ConeTo(H, {0, 0.04f, 0.14f}, {0, 0.02f, 0.28f}, 0.045f, orange, 5);
    for (float s : {-1.f, 1.f}) {
        // The flipper hangs from its pivot, with its top just above the shoulder, so the flap
        // swings it like an arm. Rz(s * 12) splays the lower end outwards on both sides.
        int w = r.AddWing(s, {s * 0.2f, 0.14f, 0.0f}, 20);
        Ellipsoid(r.Mesh(w), {s * 0.03f, -0.18f, 0.0f}, {0.05f, 0.4f, 0.16f}, black, Rz(s * 12), 8,
                  6);
    }
    return r.Done();
}

Entry PolarBear() {
    const Color fur = C(0xF4F1E6), shade = C(0xE3DDCB);
    Rig r("Polar Bear", 0.55f);
    r.anim.cycleSeconds = 1.1f;
    Ellipsoid(r.Torso(), {}, {0.58f, 0.54f, 0.95f}, fur, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.y < -0.15f ? shade : fur; });
    Legs4(r, {.hipX = 0.16f,
              .frontZ = 0.3f,
              .backZ = -0.3f,
              .frontHipY = -0.12f,
              .backHipY = -0.12f,
              .topRadius = 0.1f,
              .bottomRadius = 0.09f,
              .leg = fur,
              .foot = shade,
              .footHeight = 0.05f});
    r.AddHead({0, 0.06f, 0.48f});
    auto& H = r.Head();
    Vec3 hc{0, 0.1f, 0.06f}, hs{0.34f, 0.3f, 0.34f};
    Ellipsoid(H, hc, hs, fur);
    Ellipsoid(H, {0, 0.04f, 0.22f}, {0.16f, 0.14f, 0.2f}, fur);
    Ball(H, {0, 0.08f, 0.32f}, 0.035f, kBlack);
    for (float s : {-1.f, 1.f}) Ball(H, {s * 0.12f, 0.24f, 0.02f}, 0.055f, shade);
    Eyes(H, hc, hs * 0.5f, 28, 20, 0.036f, 0.7f);
    // At this height the torso's back surface is near z -0.46, so about half of the small ball
    // shows.
    int t = r.AddTail({0, 0.06f, -0.46f}, 10);
    r.Mesh(t).Add(Icosphere(0.06f, 1, fur));
    return r.Done();
}

Entry Reindeer() {
    const Color coat = C(0x8C6A4F), ruff = C(0xEDE6DA), antler = C(0xC9A77C), dark = C(0x4A3728);
    Rig r("Reindeer", 0.6f);
    Ellipsoid(r.Torso(), {}, {0.38f, 0.42f, 0.8f}, coat, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        // The ruff test comes first: a point at y -0.2, z 0.3 passes both tests and must become
        // ruff, not dark belly.
        if (c.z > 0.24f && c.y < 0.1f) return ruff;
        return c.y < -0.14f ? Shade(coat, 0.8f) : coat;
    });
    auto legs = Legs4(r, {.hipX = 0.11f,
                          .frontZ = 0.26f,
                          .backZ = -0.26f,
                          .topRadius = 0.055f,
                          .bottomRadius = 0.042f,
                          .leg = coat,
                          .foot = dark,
                          .footHeight = 0.05f});
    // The ids are part indices, so the finished legs can be repainted. Leg space starts at the
    // hip, 0.52 above the ground, which puts the -0.3 limit 0.22 above the ground.
    for (int id : legs.id)
        r.Mesh(id).Paint([=](Vec3 c, Vec3) { return c.y < -0.3f ? dark : coat; });
    r.AddHead({0, 0.12f, 0.34f});
    auto& H = r.Head();
    // The neck belongs to the head part, so it nods with the head, and its lower end sits behind
    // the pivot inside the torso.
    Stick(H, {0, -0.04f, -0.02f}, {0, 0.24f, 0.1f}, 0.1f, 0.075f, coat, 7);
    Ellipsoid(H, {0, 0.06f, 0.06f}, {0.22f, 0.24f, 0.2f}, ruff);
    Vec3 hc{0, 0.3f, 0.2f}, hs{0.18f, 0.2f, 0.32f};
    Ellipsoid(H, hc, hs, coat, Rx(25), 8, 6);
    // The tilt of 25 degrees lowers the front tip of the head from z 0.36 to about y 0.23, z 0.35,
    // and the nose is placed there. Move it if the tilt changes.
    Ball(H, {0, 0.24f, 0.34f}, 0.035f, kBlack);
    for (float s : {-1.f, 1.f}) {
        Ellipsoid(H, {s * 0.11f, 0.38f, 0.12f}, {0.12f, 0.04f, 0.06f}, coat, Rz(-s * 25), 6, 4);
        // Antlers: a beam sweeping up and back with three tines.
        Chain(H,
              {{s * 0.05f, 0.38f, 0.14f},
               {s * 0.14f, 0.5f, 0.06f},
               {s * 0.22f, 0.64f, -0.04f},
               {s * 0.22f, 0.76f, 0.0f}},
              0.025f, 0.014f, antler, 5);
        // The three tines start on or close to the beam's line, so they must move with its points.
        Stick(H, {s * 0.08f, 0.43f, 0.11f}, {s * 0.1f, 0.5f, 0.22f}, 0.016f, 0.008f, antler, 4);
        Stick(H, {s * 0.15f, 0.52f, 0.05f}, {s * 0.18f, 0.64f, 0.14f}, 0.016f, 0.008f, antler, 4);
        Stick(H, {s * 0.21f, 0.62f, -0.03f}, {s * 0.3f, 0.72f, 0.04f}, 0.014f, 0.007f, antler, 4);
    }
    // Eyes has no rotation argument, so the centre is shifted up and back to suit the tilted head.
    Eyes(H, hc + Vec3{0, 0.02f, -0.06f}, hs * 0.5f, 60, 12, 0.034f);
    int t = r.AddTail({0, 0.1f, -0.4f}, 20);
    Ellipsoid(r.Mesh(t), {0, -0.02f, -0.03f}, {0.08f, 0.1f, 0.06f}, ruff, Quat::identity(), 6, 4);
    return r.Done();
}

Entry SeaLion() {
    const Color coat = C(0x5A3D2B), light = C(0x7A5540);
    Rig r("Sea Lion", 0.36f);
    Pinniped(r, {0.36f, 0.36f, 0.92f}, 32, coat, Shade(coat, 0.8f), 0.18f);
    // This runs after Pinniped, which creates the torso mesh being painted.
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z > 0.1f && c.y < 0.12f ? light : coat; });
    r.b.Info(r.torso).material = MaterialHint::Glossy;
    r.AddHead({0, 0.34f, 0.3f}, Rx(8), 8);
    auto& H = r.Head();
    Stick(H, {0, -0.16f, -0.06f}, {0, 0.02f, 0.0f}, 0.13f, 0.1f, coat, 8);
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.22f, 0.22f, 0.28f};
    Ellipsoid(H, hc, hs, coat);
    Ellipsoid(H, {0, 0.04f, 0.17f}, {0.13f, 0.1f, 0.12f}, light);
    Ball(H, {0, 0.08f, 0.23f}, 0.025f, kBlack);
    for (float s : {-1.f, 1.f})
        for (float dy : {0.0f, 0.02f})
            Stick(H, {s * 0.05f, 0.03f + dy, 0.21f}, {s * 0.16f, 0.02f + dy * 2.f, 0.2f}, 0.004f,
                  0.003f, C(0xE8E2D6), 3);
    Eyes(H, hc, hs * 0.5f, 32, 16, 0.04f, 0.72f);
    return r.Done();
}

Entry Walrus() {
    const Color coat = C(0xA9745A), pad = C(0xD7A98C), tusk = C(0xFFF8E7);
    Rig r("Walrus", 0.38f);
    Pinniped(r, {0.62f, 0.5f, 0.92f}, 14, coat, Shade(coat, 0.82f), 0.2f);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        // floor groups the skin into cells of 1/16, so points in one cell get the same shade and
        // the mottling is the same on every build.
        return Hash01(std::floor(c.x * 16.f), std::floor(c.y * 16.f), std::floor(c.z * 16.f)) < 0.2f
                   ? Shade(coat, 0.9f)
                   : coat;
    });
    r.AddHead({0, 0.2f, 0.36f}, Quat::identity(), 6);
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.04f}, hs{0.4f, 0.36f, 0.34f};
    Ellipsoid(H, hc, hs, coat);
    // Whisker pads, the long white tusks and the bristles.
    for (float s : {-1.f, 1.f}) {
        Ellipsoid(H, {s * 0.07f, -0.02f, 0.18f}, {0.15f, 0.13f, 0.12f}, pad);
        // The neck is 0.58 above the ground, so the tusk tips at y -0.34 end 0.24 up, leaving room
        // for the 6 degree nod.
        ConeTo(H, {s * 0.05f, -0.06f, 0.2f}, {s * 0.07f, -0.34f, 0.26f}, 0.028f, tusk, 6);
        Stick(H, {s * 0.1f, -0.02f, 0.23f}, {s * 0.2f, -0.05f, 0.24f}, 0.005f, 0.004f, tusk, 3);
    }
    Ball(H, {0, 0.05f, 0.22f}, 0.03f, C(0x5A3A2A));
    Eyes(H, hc, hs * 0.5f, 40, 25, 0.034f, 0.72f);
    return r.Done();
}

}  // namespace wm::models::animals
