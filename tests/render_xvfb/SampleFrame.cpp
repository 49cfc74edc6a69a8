/*
 * Builds one RenderFrame by hand, with camera, meshes, materials and interface, so the renderer
 * can be tested without running the game. Meshes and icons are made on the first call and kept in
 * function-local statics; transforms, materials and the interface list are rebuilt on each call
 * and point at that shared data. The same time gives the same frame, since time reaches only
 * f.time, the water's offset and the gems' turn. The order of adding sets the mesh indices and
 * which interface item covers which.
 */
#include "tests/render_xvfb/SampleFrame.h"

#include <cmath>
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/Primitives.h"

namespace wm::testing {

namespace {

MeshPtr Share(MeshData m) { return std::make_shared<const MeshData>(std::move(m)); }

// Track piece: grass on top, darker edges on the sides.
MeshPtr TrackPiece(Vec3 size) {
    MeshData m = Primitives::BevelBox(size, 0.12f);
    // The normal picks the colour: a flat top has n.y of 1 and a side 0, and a 45 degree slope, at
    // about 0.707, still counts as top.
    Primitives::Paint(
        m, [](Vec3, Vec3 n) { return n.y > 0.7f ? Color::Hex(0x8BD36B) : Color::Hex(0x5FAF4A); });
    // Has to come before Share, which makes the mesh const.
    m.ComputeBounds();
    return Share(std::move(m));
}

TexturePtr GearIcon() {
    ImageRGBA img(128, 128);
    Painter p(img);
    Vec2 c{64, 64};
    for (int i = 0; i < 8; ++i) {
        float a = i * 45.f * kDeg2Rad;
        // d points outwards along the tooth and n across it. For i = 2, d is (0, 1) and n is (-1,
        // 0), so the corners are (53, 94), (56, 116), (72, 116) and (75, 94): narrower at the tip,
        // and inside the 128 pixel image.
        Vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
        Vec2 tooth[4] = {c + d * 30 + n * 11, c + d * 52 + n * 8, c + d * 52 - n * 8,
                         c + d * 30 - n * 11};
        p.FillPolygon(tooth, Color::white());
    }
    p.Ring(c, 28, 18, Color::white());
    return Texture::Create(std::move(img), {}, "gear");
}

TexturePtr CartIcon() {
    ImageRGBA img(128, 128);
    Painter p(img);
    Vec2 handle[] = {{14, 26}, {30, 26}, {42, 80}, {100, 80}};
    p.Polyline(handle, 10, Color::white());
    Vec2 basket[] = {{34, 38}, {112, 38}, {102, 70}, {41, 70}};
    p.FillPolygon(basket, Color::white());
    p.FillCircle({50, 100}, 10, Color::white());
    p.FillCircle({94, 100}, 10, Color::white());
    return Texture::Create(std::move(img), {}, "cart");
}

void RoundIconButton(UiDrawList& ui, Vec2 center, const TexturePtr& icon) {
    UiRect r;
    r.rect = {center.x - 60, center.y - 60, 120, 120};
    r.color = Color::Hex(0x5C7CFA);
    r.colorBottom = Color::Hex(0x4263EB);
    r.radius = 60;
    r.shadow = {Color::Hex(0x1B2A6B, 0.35f), {0, 8}, 18, 0};
    ui.Add(r);
    UiImage i;
    i.rect = {center.x - 36, center.y - 36, 72, 72};
    i.sprite = Sprite::Whole(icon);
    ui.Add(i);
}

}  // namespace

RenderFrame MakeSampleFrame(float time) {
    RenderFrame f;
    f.time = time;
    Vec3 target{0, 1.f, 10.f};
    f.camera.position = {0, 6.5f, -7.5f};
    // The view direction is (0, -5.5, 17.5): along +z and about 17 degrees downwards.
    f.camera.rotation = Quat::LookRotation(target - f.camera.position);

    static const MeshPtr track = TrackPiece({6, 0.8f, 18});
    static const MeshPtr narrow = TrackPiece({3, 0.8f, 10});
    static const MeshPtr ball = Share(Primitives::Icosphere(0.5f, 2));
    static const MeshPtr cube = Share(Primitives::BevelBox({1, 1, 1}, 0.08f));
    static const MeshPtr gem =
        Share(Primitives::Lathe({{0, -0.45f}, {0.35f, 0.05f}, {0.22f, 0.3f}, {0, 0.3f}}, 6));
    static const MeshPtr bar = Share(Primitives::Cylinder(0.25f, 4.5f, 10));
    static const MeshPtr post = Share(Primitives::BevelBox({0.5f, 3.2f, 0.5f}, 0.06f));
    static const MeshPtr beam = Share(Primitives::BevelBox({4.6f, 0.6f, 0.5f}, 0.06f));
    static const MeshPtr pad = Share(Primitives::Cylinder(1.6f, 0.2f, 16));
    static const MeshPtr water = Share(Primitives::Plane({120, 160}, 60, 80, {1, 1}));

    // Appends in call order, so the order of the calls below sets each mesh's index in f.meshes.
    auto add = [&](const MeshPtr& m, Vec3 pos, Material mat, Quat rot = {},
                   Vec3 scale = Vec3::one()) {
        f.meshes.push_back({m, Mat4::TRS(pos, rot, scale), std::move(mat)});
    };

    // Mown-lawn bands across the track.
    Material grass;
    grass.pattern = SurfacePattern::Bands;
    grass.patternColor = Color::Hex(0x98DB79);
    grass.uvScale = {1, 6};
    // The pieces cover z from -3 to 15, 19 to 29 and 31 to 49, which leaves gaps of 4 and 2 over
    // the water. At y -0.4, their 0.8 height puts the top at 0.
    add(track, {0, -0.4f, 6}, grass);
    Material shortGrass = grass;
    // Scaled with the length of the piece to keep the bands about equally wide: 18 / 6 = 3, and 10
    // / 3.3 is about 3.
    shortGrass.uvScale = {1, 3.3f};
    add(narrow, {0, -0.4f, 24}, shortGrass);
    add(track, {0, -0.4f, 40}, grass);

    Material waterMat;
    waterMat.color = Color::Hex(0x2F9BDB);
    waterMat.patternColor = Color::Hex(0x7CC8F0);
    waterMat.water = true;
    waterMat.castsShadow = false;
    waterMat.uvOffset = {time * 0.05f, time * 0.1f};
    add(water, {0, -1.3f, 40}, waterMat);

    Material ballMat;
    ballMat.color = Color::Hex(0xFF8A3D);
    // Fifth to be added, so f.meshes[4]: the moving-caster test replaces the transform at that
    // index, and a mesh added earlier would shift it.
    add(ball, {0, 0.5f, 0}, ballMat, Quat::Euler(20, 30, 0));

    const Color blocks[] = {Color::Hex(0xF6C453), Color::Hex(0x9B8CFF), Color::Hex(0xFF8FAB)};
    for (int i = 0; i < 6; ++i) {
        Material m;
        m.color = blocks[i % 3];
        // i = 4 gives the middle column of the upper row, (-0.45, 1.5, 9), turned 28 degrees. The
        // 1.05 step is a little more than the cube's width of 1.
        add(cube,
            {-1.5f + (i % 3) * 1.05f, 0.5f + (i < 3 ? 0.f : 1.f),  // two rows
             9.f + (i % 2) * 0.1f},
            m, Quat::Euler(0, i * 7.f, 0));
    }
    Material wood;
    wood.color = Color::Hex(0xD9A066);
    add(cube, {2.f, 0.6f, 5.f}, wood, Quat::Euler(0, 20, 0), {1.2f, 1.2f, 1.2f});

    Material lethal;
    lethal.color = Color::Hex(0xE5484D);
    lethal.pattern = SurfacePattern::Stripes;
    lethal.uvScale = {6, 1};
    add(bar, {0.5f, 0.35f, 14.f}, lethal, Quat::Euler(0, 0, 90));

    Material diamond;
    diamond.color = Color::Hex(0x7DE3F0);
    diamond.emission = Color{0.12f, 0.22f, 0.25f};
    diamond.sparkle = true;
    for (int i = 0; i < 3; ++i)
        add(gem, {-1.8f + i * 1.8f, 1.2f, 19.f + i * 0.5f}, diamond,
            Quat::Euler(0, time * 90 + i * 40, 0));

    Material arch;
    arch.pattern = SurfacePattern::Checker;
    arch.color = Color::white();
    arch.patternColor = Color::Hex(0x2B2D42);
    arch.uvScale = {2, 10};
    add(post, {-2.3f, 1.6f, 44.f}, arch);
    add(post, {2.3f, 1.6f, 44.f}, arch);
    Material archTop = arch;
    archTop.uvScale = {10, 2};
    add(beam, {0, 3.4f, 44.f}, archTop);
    Material gold;
    gold.color = Color::Hex(0xFFC83D);
    gold.metallic = true;
    add(pad, {0, 0.1f, 46.f}, gold);

    // Interface: the home screen's essentials.
    static const TexturePtr gear = GearIcon();
    static const TexturePtr cart = CartIcon();
    UiDrawList& ui = f.ui;
    UiText title;
    title.text = "Wobblemoor";
    title.box = {32, 240, 656, 120};
    title.style = {.face = FontFace::Bold, .size = 88};
    title.color = Color::white();
    title.outlineWidth = 6;
    title.outlineColor = Color::Hex(0x2B2D42);
    title.shadowColor = Color::Hex(0x2B2D42, 0.35f);
    title.shadowOffset = {0, 8};
    ui.Add(title);

    UiRect label;
    // Panel and text share the rectangle that the test samples; the text is added second so that
    // it lies on top.
    label.rect = kLevelLabel;
    label.color = Color::white().withAlpha(0.94f);
    label.radius = 48;
    label.shadow = {Color::Hex(0x1D3557, 0.25f), {0, 6}, 22, 0};
    ui.Add(label);
    UiText level;
    level.text = "LEVEL 1";
    level.box = kLevelLabel;
    level.style = {.face = FontFace::Bold, .size = 56};
    ui.Add(level);

    UiRect start;
    start.rect = kStartButton;
    start.color = Color::Hex(0xFF9A52);
    // The test samples close to the top edge, where the gradient is still near color.
    start.colorBottom = Color::Hex(0xFF7A2B);
    start.radius = 48;
    start.shadow = {Color::Hex(0xA8460F, 0.45f), {0, 10}, 20, 0};
    ui.Add(start);
    UiText startText;
    startText.text = "START";
    startText.box = kStartButton;
    startText.style = {.face = FontFace::Bold, .size = 44};
    startText.color = Color::white();
    startText.shadowColor = Color::Hex(0xB5501A, 0.6f);
    startText.shadowOffset = {0, 3};
    ui.Add(startText);

    UiText hint;
    hint.text = "Drag down to aim, let go to shoot";
    hint.box = {32, 1100, 656, 48};
    hint.style = {.face = FontFace::Regular, .size = 28};
    hint.color = Color::white();
    hint.shadowColor = Color::Hex(0x2B2D42, 0.5f);
    hint.shadowOffset = {0, 2};
    ui.Add(hint);

    // A margin of 32 plus the radius of 60 puts the centres at (92, 1188) and (628, 1188).
    RoundIconButton(ui, {32 + 60, 1280 - 32 - 60}, cart);
    RoundIconButton(ui, {720 - 32 - 60, 1280 - 32 - 60}, gear);
    return f;
}

}  // namespace wm::testing
