// The forest's models: crow, fox, hog, hornbill, owl, wolf.
#include <cmath>

#include "game/models/AnimalRig.h"
#include "game/models/Palette.h"

namespace wm::models::animals {

Entry Crow() {
    const Color black = C(0x26262E), beak = C(0x3E3E46), sheen = C(0x3A3F5C);
    Rig r("Crow", 0.42f);
    Ellipsoid(r.Torso(), {}, {0.32f, 0.32f, 0.52f}, black, Rx(-12), 10, 7);
    // The sheen goes on facets that face within about 53 degrees of straight up (normal y above
    // 0.6), and on everything higher than 0.1 whichever way it faces.
    r.Torso().Paint([=](Vec3 c, Vec3 n) { return n.y > 0.6f || c.y > 0.1f ? sheen : black; });
    // The material belongs to a part, so this changes the torso alone; the head, wings and tail
    // are parts of their own.
    r.b.Info(r.torso).material = MaterialHint::Glossy;
    BirdLegs(r, 0.06f, -0.14f, 0.02f, 0.02f, beak, 0.08f);
    r.AddHead({0, 0.18f, 0.18f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.04f};
    Ball(H, hc, 0.15f, black, 10, 7);
    Eyes(H, hc, {0.15f, 0.15f, 0.15f}, 55, 14, 0.035f, 0.7f);
    // The beak starts inside the head, whose front is at z 0.19, and shows from there to its tip
    // at 0.34.
    ConeTo(H, {0, 0.05f, 0.14f}, {0, 0.02f, 0.34f}, 0.06f, beak, 6);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.15f, 0.08f, 0.02f});
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.1f}, {0.06f, 0.24f, 0.42f}, black, Rx(-10), 8,
                  6);
    }
    // Turning about the forward axis rocks the flat tail instead of swinging it sideways. Rx(-15)
    // lets its rear edge droop.
    int t = r.AddTail({0, 0.02f, -0.24f}, 8, Vec3::forward());
    r.Mesh(t).Add(Wedge({0.2f, 0.04f, 0.26f}, black), {0, -0.02f, -0.12f}, Rx(-15));
    return r.Done();
}

Entry Fox() {
    const Color orange = C(0xE8702A), white = C(0xFFF6EA), sock = C(0x2B2B30);
    Rig r("Fox", 0.42f);
    Ellipsoid(r.Torso(), {}, {0.3f, 0.3f, 0.66f}, orange, Quat::identity(), 12, 8);
    // The white bib needs both limits: without the one on z it would run along the whole belly.
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z > 0.18f && c.y < 0.04f ? white : orange; });
    auto legs = Legs4(r, {.hipX = 0.09f,
                          .frontHipY = -0.06f,
                          .backHipY = -0.06f,
                          .topRadius = 0.045f,
                          .bottomRadius = 0.035f,
                          .leg = orange,
                          .foot = sock});
    // Leg space starts at the hip, 0.36 above the ground, so the sock limit at -0.16 lies 0.20 up.
    // It has to move if the hip height changes.
    for (int id : legs.id)
        r.Mesh(id).Paint([=](Vec3 c, Vec3) { return c.y < -0.16f ? sock : orange; });
    r.AddHead({0, 0.14f, 0.3f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.3f, 0.26f, 0.28f};
    Ellipsoid(H, hc, hs, orange);
    ConeTo(H, {0, 0.04f, 0.1f}, {0, 0.03f, 0.34f}, 0.1f, orange, 7);  // pointed muzzle
    // The muzzle is already in the mesh, so its underside turns white with the chin. The nose,
    // ears and eyes come afterwards and keep their own colours.
    H.Paint([=](Vec3 c, Vec3) { return c.y < 0.04f && c.z > 0.08f ? white : orange; });
    Ball(H, {0, 0.04f, 0.34f}, 0.028f, kBlack);
    for (float s : {-1.f, 1.f}) {
        ConeTo(H, {s * 0.08f, 0.17f, 0.02f}, {s * 0.12f, 0.36f, 0.0f}, 0.065f, orange, 4);
        // The dark cone must be wider than the ear where it starts. At y 0.3 the ear has narrowed
        // to a radius of about 0.02, so 0.025 encloses it, and the dark tip ends 0.005 above the
        // orange one.
        ConeTo(H, {s * 0.112f, 0.3f, 0.005f}, {s * 0.12f, 0.365f, 0.0f}, 0.025f, sock, 4);
    }
    Eyes(H, hc, hs * 0.5f, 30, 18, 0.042f);
    // The bushy tail with its white tip.
    int t = r.AddTail({0, 0.02f, -0.3f}, 18);
    // Rx(-18) drops the rear end of the tail. Its front end falls within about 0.02 of the pivot,
    // so wagging swings the whole brush from the rump.
    Ellipsoid(r.Mesh(t), {0, -0.06f, -0.22f}, {0.16f, 0.17f, 0.5f}, orange, Rx(-18), 10, 7);
    // The tail reaches back to about z -0.46, so roughly the last 0.1 becomes the white tip.
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.z < -0.36f ? white : orange; });
    return r.Done();
}

Entry Hog() {
    const Color pink = C(0xF4A6B5), snout = C(0xE7849A), hoof = C(0x6D4C41);
    Rig r("Hog", 0.4f);
    Ellipsoid(r.Torso(), {}, {0.5f, 0.46f, 0.76f}, pink, Quat::identity(), 12, 8);
    // The legs are 0.3 long from hip to ground, and the hoof keeps the default height of 0.04.
    Legs4(r, {.hipX = 0.14f,
              .frontZ = 0.22f,
              .backZ = -0.22f,
              .frontHipY = -0.1f,
              .backHipY = -0.1f,
              .topRadius = 0.07f,
              .bottomRadius = 0.06f,
              .leg = pink,
              .foot = hoof});
    r.AddHead({0, 0.06f, 0.34f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.06f}, hs{0.38f, 0.36f, 0.34f};
    Ellipsoid(H, hc, hs, pink);
    // The flat pink snout with two nostrils.
    H.Add(Cylinder(0.095f, 0.09f, 10, snout), {0, 0.04f, 0.24f}, AlongY({0, 0, 1}));
    for (float s : {-1.f, 1.f}) {
        Ball(H, {s * 0.035f, 0.04f, 0.285f}, 0.018f, C(0x8E4A5A), 5, 4);
        // The ear tips lie 0.12 further forward than their bases, so the ears flop towards the
        // face.
        ConeTo(H, {s * 0.12f, 0.2f, 0.02f}, {s * 0.17f, 0.3f, 0.14f}, 0.07f, snout, 4);
    }
    Eyes(H, hc, hs * 0.5f, 30, 22, 0.04f);
    int t = r.AddTail({0, 0.08f, -0.37f}, 25);
    r.Mesh(t).Add(Torus(0.045f, 0.014f, 10, 4, pink), {0, 0.03f, -0.04f}, Rx(80));
    return r.Done();
}

Entry Hornbill() {
    const Color black = C(0x26262E), white = C(0xF7F5F0), beak = C(0xFFC21A), casque = C(0xFF7A1A);
    Rig r("Hornbill", 0.44f);
    Ellipsoid(r.Torso(), {}, {0.3f, 0.34f, 0.5f}, black, Rx(-12), 10, 7);
    // White covers the breast and the front of the belly. The z limit keeps the rear underside
    // black, where the tail begins.
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.y < -0.06f && c.z > -0.1f ? white : black; });
    BirdLegs(r, 0.06f, -0.15f, 0.02f, 0.02f, C(0x5A5A62), 0.07f);
    r.AddHead({0, 0.2f, 0.14f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.02f};
    Ball(H, hc, 0.14f, black, 10, 7);
    Eyes(H, hc, {0.14f, 0.14f, 0.14f}, 55, 10, 0.034f);
    // The huge curved bill with the casque riding on top of it.
    Chain(H, {{0, 0.03f, 0.1f}, {0, 0.02f, 0.26f}, {0, -0.04f, 0.4f}}, 0.07f, 0.02f, beak, 7);
    // Remembers how many triangles exist before the casque is added. The Paint call below starts
    // at that index, so it recolours the casque alone. Taken any earlier, the count would let the
    // paint run over the bill, eyes or head.
    size_t casqueStart = H.triangleCount();
    Ellipsoid(H, {0, 0.12f, 0.2f}, {0.08f, 0.1f, 0.3f}, casque, Rx(8), 8, 6);
    // The casque reaches to about z 0.35; its front end beyond 0.28 takes the bill's colour, so it
    // seems to grow out of the bill.
    H.Paint([=](Vec3 c, Vec3) { return c.z > 0.28f ? beak : casque; }, casqueStart);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.14f, 0.08f, 0.02f});
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.1f}, {0.06f, 0.24f, 0.4f}, black, Rx(-10), 8,
                  6);
    }
    int t = r.AddTail({0, 0.0f, -0.22f}, 8, Vec3::forward());
    // The tail block is pushed back by half its length, so it starts near the pivot and rocks from
    // there. Rx(-20) lowers its far end.
    Block(r.Mesh(t), {0, -0.05f, -0.2f}, {0.16f, 0.04f, 0.4f}, black, 0.015f, Rx(-20));
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.z < -0.28f && c.z > -0.34f ? white : black; });
    return r.Done();
}

Entry Owl() {
    const Color brown = C(0x8B5E3C), belly = C(0xD9B48F), face = C(0xEBD7B5), beak = C(0xE8A317);
    Rig r("Owl", 0.36f);
    Ellipsoid(r.Torso(), {}, {0.5f, 0.58f, 0.44f}, brown, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.z > 0.08f && c.y < 0.12f)
            return Hash01(std::floor(c.x * 25.f), std::floor(c.y * 25.f), 1.f) < 0.25f ? brown
                                                                                       : belly;
        return brown;
    });
    auto legs = BirdLegs(r, 0.09f, -0.24f, 0.08f, 0.03f, beak, 0.06f);
    (void)legs;
    r.AddHead({0, 0.28f, 0.0f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.0f}, hs{0.46f, 0.38f, 0.4f};
    Ellipsoid(H, hc, hs, brown, Quat::identity(), 12, 8);
    // The face disc reaches z 0.21, just 0.01 in front of the head's own 0.2. Making it thinner or
    // moving it back by more than that would bury its middle.
    Ellipsoid(H, {0, 0.06f, 0.12f}, {0.38f, 0.3f, 0.18f}, face, Quat::identity(), 10, 7);
    // The big round eyes.
    for (float s : {-1.f, 1.f}) {
        Vec3 e{s * 0.085f, 0.09f, 0.2f};
        H.Add(UVSphere(0.08f, 10, 7, palette::kEyeWhite), e);
        // The pupil's front is 0.042 + 0.05 = 0.092 ahead of the eye's centre, while the white
        // ends at 0.08. It therefore stands out by 0.012; with a shift under 0.03 it would vanish
        // inside the white.
        H.Add(UVSphere(0.05f, 8, 6, palette::kPupil), e + Vec3{0, 0, 0.042f});
        ConeTo(H, {s * 0.14f, 0.2f, 0.0f}, {s * 0.2f, 0.36f, -0.02f}, 0.05f, brown, 4);
    }
    ConeTo(H, {0, 0.04f, 0.2f}, {0, -0.04f, 0.27f}, 0.035f, beak, 5);
    for (float s : {-1.f, 1.f}) {
        // The wing's middle hangs 0.14 below the shoulder pivot, so the flap moves the lower end
        // most and the folded wing stays against the body.
        int w = r.AddWing(s, {s * 0.22f, 0.12f, -0.02f}, 10);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.14f, -0.02f}, {0.08f, 0.4f, 0.3f}, Shade(brown, 0.85f),
                  Quat::identity(), 8, 6);
    }
    return r.Done();
}

Entry Wolf() {
    const Color grey = C(0x8A8F98), light = C(0xDDE0E4), dark = C(0x5F646C);
    Rig r("Wolf", 0.56f);
    Ellipsoid(r.Torso(), {}, {0.34f, 0.38f, 0.8f}, grey, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        // Three layers by height: light belly, dark back and a grey band from -0.08 to 0.12
        // between them. The torso is 0.19 high to each side of its centre.
        if (c.y < -0.08f) return light;
        if (c.y > 0.12f) return dark;
        return grey;
    });
    Legs4(r, {.hipX = 0.1f,
              .frontZ = 0.26f,
              .backZ = -0.26f,
              .frontHipY = -0.06f,
              .backHipY = -0.06f,
              .topRadius = 0.055f,
              .bottomRadius = 0.042f,
              .leg = grey,
              .foot = light});
    r.AddHead({0, 0.16f, 0.38f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.32f, 0.3f, 0.32f};
    Ellipsoid(H, hc, hs, grey);
    Block(H, {0, 0.02f, 0.22f}, {0.14f, 0.12f, 0.24f}, light, 0.04f);
    // The nose sits at z 0.34, exactly the front of the muzzle block (0.22 plus half of 0.24), so
    // change the two together.
    Ball(H, {0, 0.07f, 0.34f}, 0.03f, kBlack);
    for (float s : {-1.f, 1.f})
        ConeTo(H, {s * 0.09f, 0.2f, 0.0f}, {s * 0.12f, 0.38f, -0.02f}, 0.07f, dark, 4);
    Eyes(H, hc, hs * 0.5f, 28, 20, 0.042f);
    int t = r.AddTail({0, 0.06f, -0.38f}, 14);
    // The tail slopes down by 40 degrees. Its centre is chosen so that the upper end stays within
    // about 0.02 of the pivot; a different angle or length needs a new centre, or the tail comes
    // away from the body.
    Ellipsoid(r.Mesh(t), {0, -0.14f, -0.14f}, {0.14f, 0.14f, 0.42f}, grey, Rx(-40), 8, 6);
    // The lowest point is near y -0.285, so the dark tip covers only the last 0.045 or so of
    // height.
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.y < -0.24f ? dark : grey; });
    return r.Done();
}

}  // namespace wm::models::animals
