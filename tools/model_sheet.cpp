// model_sheet: renders contact sheets of the procedural models (balls, animals, props) to PNG
// files so they can be checked by eye. Needs a display (run under xvfb-run).
//   model_sheet OUT_DIR [--walk T] [--zoom]
//   --walk T: animals T seconds into their walk cycle (default: standing at rest)
//   --zoom:   six animals per page instead of ten
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/window/Window.h"
#include "game/models/Animals.h"
#include "game/models/Balls.h"
#include "game/models/Props.h"

using namespace wm;
using namespace wm::models;

namespace {

// One cell of a page. A null anim marks a model without a walk cycle, such as a ball or a prop.
// The pointer is borrowed, so the animation it points to has to stay alive and in place until the
// page is rendered.
struct Item {
    std::string label;
    ModelDef model;
    const AnimalAnimation* anim = nullptr;
};

// Each hint switches on at most one flag, and a hint not listed here keeps the default material.
Material MaterialFor(const ModelPart& p) {
    Material m;
    m.castsShadow = p.castsShadow;
    switch (p.material) {
        case MaterialHint::Metallic:
            m.metallic = true;
            break;
        case MaterialHint::Emissive:
            m.unlit = true;
            break;
        case MaterialHint::Water:
            m.water = true;
            break;
        default:
            break;
    }
    return m;
}

// Builds a self-contained scene for one model, with a camera fitted to its size, so a small prop
// and a large animal fill their cells about equally.
SceneView ViewOf(const Item& item, float walkTime) {
    SceneView view;
    std::vector<PartPose> pose;
    // The sign of walkTime picks the pose: -1 gives a standing animal at time 0, while 0 is
    // already the first moment of the walk.
    if (item.anim)
        PoseAnimal(item.model, *item.anim, walkTime >= 0, walkTime >= 0 ? walkTime : 0, pose);
    else
        pose = RestPose(item.model);
    // Matrices and bounds come from the same pose, so the camera frames the limbs where they are
    // drawn.
    auto mats = PartMatrices(item.model, &pose);
    Bounds b = ModelBounds(item.model, &pose);
    // The matrices are indexed by part, so a part without a mesh is skipped but still counts in i.
    for (size_t i = 0; i < item.model.parts.size(); ++i) {
        const ModelPart& p = item.model.parts[i];
        if (p.mesh) view.meshes.push_back({p.mesh, mats[i], MaterialFor(p)});
    }
    // Half the box diagonal serves as the radius: a 2 x 1 x 2 box has diagonal 3, so radius 1.5.
    // The floor of 0.3 keeps the camera from closing in on a tiny or empty model. With a 60 degree
    // field of view, 1.5 / tan(30) * 1.05 puts the camera about 2.73 away.
    float radius = std::max(0.3f, b.size().magnitude() * 0.5f);
    float dist = radius / std::tan(0.5f * view.camera.fieldOfView * kDeg2Rad) * 1.05f;
    // From the front-right and a little above: the models face +z.
    Vec3 dir = Vec3{0.55f, 0.45f, 1.f}.normalized();
    view.camera.position = b.center() + dir * dist;
    view.camera.rotation = Quat::LookRotation(b.center() - view.camera.position);
    view.camera.nearClip = 0.05f;
    // Scales with the distance, so the back of a large model is not clipped.
    view.camera.farClip = dist * 4;
    // Light from over the viewer's shoulder (the game's sun would be behind these models).
    view.light.direction = Vec3{-0.3f, -0.75f, -0.6f}.normalized();
    return view;
}

UiRect Panel(Rect2D r, Color top, Color bottom, float radius) {
    UiRect u;
    u.rect = r;
    u.color = top;
    u.colorBottom = bottom;
    u.radius = radius;
    return u;
}

UiText Label(std::string text, Rect2D box, float size, bool bold) {
    UiText t;
    t.text = std::move(text);
    t.box = box;
    t.style.face = bold ? FontFace::Bold : FontFace::Regular;
    t.style.size = size;
    t.style.shrinkToFit = true;
    return t;
}

// Lays the items out row by row under a 60-unit title strip and saves the page; false when the
// picture could not be saved.
bool RenderPage(Window& window, Renderer& renderer, const std::vector<Item>& items, int cols,
                const std::string& title, const std::string& path, float walkTime) {
    RenderFrame frame;
    Color sky = Color::Hex(0xDDF2FF);
    frame.ui.Add(Panel({0, 0, kCanvasWidth, kCanvasMinHeight}, sky, sky, 0));
    frame.ui.Add(Label(title, {0, 0, kCanvasWidth, 60}, 36, true));
    // Rounds up, so 24 items in 4 columns take 6 rows and 25 take 7. An empty list gives 0 rows,
    // hence the max below against dividing by zero.
    int rows = (static_cast<int>(items.size()) + cols - 1) / cols;
    float cw = kCanvasWidth / static_cast<float>(cols);
    float ch = (kCanvasMinHeight - 60) / static_cast<float>(std::max(rows, 1));
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t col = i % static_cast<size_t>(cols), row = i / static_cast<size_t>(cols);
        float x = cw * static_cast<float>(col);
        float y = 60 + ch * static_cast<float>(row);
        frame.ui.Add(
            Panel({x + 4, y + 4, cw - 8, ch - 8}, Color::white(), Color::Hex(0xC9E7C0), 16));
        // The view must be pushed first, because the UI refers to it by its index in frame.views.
        frame.views.push_back(ViewOf(items[i], walkTime));
        frame.ui.AddView({x + 4, y + 4, cw - 8, ch - 34}, static_cast<int>(frame.views.size() - 1));
        frame.ui.Add(Label(items[i].label, {x, y + ch - 34, cw, 28}, 22, false));
    }
    renderer.Render(frame, window.GetViewport());
    // Saved before the swap, as the back buffer's contents are not guaranteed afterwards.
    bool ok = renderer.SaveScreenshot(path);
    window.SwapBuffers();
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: model_sheet OUT_DIR [--walk T]\n");
        return 2;
    }
    std::string out = argv[1];
    // Negative means standing at rest.
    float walk = -1;
    int perPage = 10;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // A --walk without a value is ignored, and text that is no number reads as 0, the start of
        // the walk.
        if (a == "--walk" && i + 1 < argc) walk = std::strtof(argv[++i], nullptr);
        if (a == "--zoom") perPage = 6;
    }
    std::string error;
    auto window = Window::Create(
        {.title = "model sheet", .width = 720, .height = 1280, .vsync = false, .resizable = false},
        &error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto renderer = Renderer::Create({}, &error);
    if (!renderer) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    bool ok = true;

    std::vector<Item> balls;
    balls.reserve(static_cast<size_t>(RegularBallCount()) +
                  static_cast<size_t>(PremiumBallCount()));
    for (int i = 0; i < RegularBallCount(); ++i)
        balls.push_back({RegularBallName(i), RegularBall(i)});
    for (int i = 0; i < PremiumBallCount(); ++i)
        balls.push_back({PremiumBallName(i), PremiumBall(i)});
    // &= does not short-circuit, so a page that fails to save does not stop the later ones.
    ok &= RenderPage(*window, *renderer, balls, 4, "Balls: 12 regular, 12 premium",
                     out + "/balls.png", -1);

    // Filled completely before the items below take addresses into it, since growing the vector
    // could move its elements. It has to outlive the animal pages; the per-page copies of the
    // items share the same pointers.
    std::vector<AnimalAnimation> anims;
    anims.reserve(static_cast<size_t>(AnimalKindCount()));
    for (int k = 0; k < AnimalKindCount(); ++k) anims.push_back(AnimalAnim(k));
    std::vector<Item> animals;
    animals.reserve(static_cast<size_t>(AnimalKindCount()));
    for (int k = 0; k < AnimalKindCount(); ++k)
        animals.push_back({std::to_string(k) + " " + AnimalName(k), Animal(k), &anims[k]});
    int pages = (static_cast<int>(animals.size()) + perPage - 1) / perPage;
    for (int page = 0; page < pages; ++page) {
        // The end is clamped for a short last page: with 23 animals at ten a page, the third takes
        // items 20 to 22.
        std::vector<Item> part(
            animals.begin() + page * perPage,
            animals.begin() + std::min<int>(page * perPage + perPage, animals.size()));
        ok &= RenderPage(*window, *renderer, part, 2, "Animals " + std::to_string(page + 1),
                         out + "/animals" + std::to_string(page + 1) + ".png", walk);
    }

    std::vector<Item> props;
    for (auto name : PropNames()) {
        // Props are built to a requested size; the names tested here get their own proportions
        // instead of 2 x 1 x 2.
        Vec3 size = name == "Track" ? Vec3{4, 0.5f, 4} : Vec3{2, 1, 2};
        if (name == "Water") size = {4, 1, 4};
        if (name == "FinishArch") size = {4, 1, 1};
        if (name == "FinishPad") size = {3, 0.2f, 2};
        props.push_back({std::string(name), *PropModel(name, size)});
    }
    ok &= RenderPage(*window, *renderer, props, 5, "Props", out + "/props.png", -1);
    return ok ? 0 : 1;
}
