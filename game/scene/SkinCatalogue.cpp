#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/core/Tags.h"
#include "game/gameplay/Animator.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/Skins.h"
#include "game/models/Animals.h"
#include "game/models/Balls.h"
#include "game/models/PartObjects.h"
#include "game/scene/SceneParts.h"
#include "game/shop/SkinPreview.h"

namespace wm {

namespace {
// Animal kinds below this are the regular range (item numbers 0..15); the rest are premium.
constexpr int kRegularAnimals = 16;

Ref<GameObject> MakeTemplate(Engine& engine, const PrefabFactory& factory) {
    GameObject* root = nullptr;
    {
        ConstructionScope scope;
        root =
            factory(engine.activeScene(), &engine.templates().templateRoot(engine.activeScene()));
    }
    engine.templates().MakeTemplate(*root, factory);
    return root;
}

// A skin's model with what is derived from it. Made when an instance or a picture of the skin
// first needs it, then shared by every scene load afterwards (the meshes in it are immutable,
// so the renderer keeps their copies). Skins nobody plays or looks at cost no meshes.
struct SkinModel {
    models::ModelDef model;
    models::Bounds bounds;
    std::vector<Color> colors;
};

template <class Make>
const SkinModel& CachedModel(std::map<int, std::unique_ptr<SkinModel>>& cache, int key,
                             Make&& make) {
    auto& slot = cache[key];
    if (!slot) {
        slot = std::make_unique<SkinModel>();
        slot->model = make();
        slot->bounds = models::ModelBounds(slot->model);
        slot->colors = ModelColors(slot->model, 4);
    }
    return *slot;
}

const SkinModel& BallModel(bool premium, int n) {
    static std::map<int, std::unique_ptr<SkinModel>> cache;
    return CachedModel(cache, premium ? 1000 + n : n,
                       [&] { return premium ? models::PremiumBall(n) : models::RegularBall(n); });
}

const SkinModel& AnimalModel(int k) {
    static std::map<int, std::unique_ptr<SkinModel>> cache;
    return CachedModel(cache, k, [&] { return models::Animal(k); });
}

// The templates are slim: the skin's root and its components, no parts. Instances are built
// whole by the same factory; a template gets its parts only when a picture first copies them.
bool ForTemplate(const Transform* parent) {
    Engine& e = Engine::Current();
    return parent == &e.templates().templateRoot(e.activeScene());
}

// Templates still without their parts: root id -> how to add them.
using AddParts = std::function<void(GameObject& root)>;
std::unordered_map<uint64_t, AddParts>& Waiting() {
    static std::unordered_map<uint64_t, AddParts> waiting;
    return waiting;
}

// Gives a slim template its parts (before a picture copies its meshes).
void AddTemplateParts(const GameObject& source) {
    auto it = Waiting().find(source.id().Key());
    if (it == Waiting().end()) return;
    AddParts add = std::move(it->second);
    Waiting().erase(it);
    if (auto* root = dynamic_cast<GameObject*>(ObjectTable::Find(source.id()))) {
        ConstructionScope scope;
        add(*root);
    }
}

// An inactive child that bursts in the model's own colours when shown.
GameObject& AddBurst(Scene& s, Transform& parent, const SkinModel& skin, Vec3 at, int count,
                     uint32_t seed) {
    GameObject& fx = s.CreateGameObject("Partical", &parent);
    fx.transform().SetLocalPosition(at);
    auto& p = fx.AddComponent<ParticleEffect>();
    p.settings.count = count;
    p.settings.colors = skin.colors;
    p.seed = seed;
    fx.SetActive(false);
    return fx;
}

// Ball skin: Ball at the root with its sphere collider (it joins the ball's body), the
// model below, and the burst.
GameObject* BuildBall(Scene& s, Transform* parent, bool premium, int n) {
    auto& go =
        s.CreateGameObject(fmt::format("{} Ball {}", premium ? "Premium" : "Regular", n), parent);
    auto& ball = go.AddComponent<Ball>();
    auto& col = go.AddComponent<SphereCollider>();
    col.radius = models::kBallRadius;
    ball.Collider = &col;
    if (ForTemplate(parent)) {
        Waiting()[go.id().Key()] = [premium, n](GameObject& root) {
            BuildPartObjects(*root.scene(), BallModel(premium, n).model, &root.transform());
        };
        return &go;
    }
    const SkinModel& skin = BallModel(premium, n);
    const models::ModelDef& model = skin.model;
    PartObjects mo = BuildPartObjects(s, model, &go.transform());
    for (size_t i = 0; i < mo.renderers.size(); ++i) {
        if (i == 0)
            ball.Renderer = mo.renderers[i];
        else
            ball.Details.emplace_back(mo.renderers[i]);
    }
    ball.Partical = &AddBurst(s, go.transform(), skin, {}, 48, 100u + static_cast<uint32_t>(n));
    return &go;
}

// Animal skin: Animal, its voice and its animator at the root; the model, the collider tagged
// "Animals" one level below the root, and the burst.
GameObject* BuildAnimal(Scene& s, Transform* parent, int k) {
    auto kind = static_cast<AnimalEnum>(k);
    auto& go = s.CreateGameObject(std::string(Name(kind)), parent);
    auto& animal = go.AddComponent<Animal>();
    animal.AnimalEnum = kind;
    auto& voice = go.AddComponent<AudioSource>();
    voice.makeClip = [k] { return Synth::AnimalVoice(k); };
    animal.AudioSource = &voice;
    auto& animator = go.AddComponent<Animator>();
    animator.kind = kind;
    animal.Animator = &animator;
    if (ForTemplate(parent)) {
        Waiting()[go.id().Key()] = [k](GameObject& root) {
            BuildPartObjects(*root.scene(), AnimalModel(k).model, &root.transform());
        };
        return &go;
    }

    const SkinModel& skin = AnimalModel(k);
    const models::ModelDef& model = skin.model;
    PartObjects mo = BuildPartObjects(s, model, &go.transform());
    animator.parts = mo.parts;

    const models::Bounds& b = skin.bounds;
    GameObject& colGo = s.CreateGameObject("Collider", &go.transform());
    colGo.SetTag(tags::Animals);
    auto& col = colGo.AddComponent<BoxCollider>();
    if (b.valid) {
        col.size = b.size();
        col.center = b.center();
    } else {
        col.size = {0.6f, 1.f, 0.8f};
        col.center = {0, 0.5f, 0};
    }
    animal.Collider = &col;
    Vec3 mid = b.valid ? b.center() : Vec3{0, 0.5f, 0};
    animal.Partical = &AddBurst(s, go.transform(), skin, mid, 40, 200u + static_cast<uint32_t>(k));
    return &go;
}
}  // namespace

void BuildSkinTemplates(Scene&, GameManager& gm) {
    Engine& engine = Engine::Current();
    Waiting().clear();  // the last scene's templates are gone
    SkinPreview::beforeCapture = AddTemplateParts;
    for (int premium = 0; premium < 2; ++premium) {
        int count = premium ? models::PremiumBallCount() : models::RegularBallCount();
        for (int n = 0; n < count; ++n) {
            auto t = MakeTemplate(engine, [premium, n](Scene& s, Transform* parent) {
                return BuildBall(s, parent, premium != 0, n);
            });
            (premium ? gm.PremiumBallPrefabs : gm.RegularBallPrefabs).push_back(t);
        }
    }
    for (int k = 0; k < kAnimalKindCount; ++k) {
        auto t = MakeTemplate(
            engine, [k](Scene& s, Transform* parent) { return BuildAnimal(s, parent, k); });
        (k < kRegularAnimals ? gm.RegularAnimalsList : gm.PreminumAnimalsList).push_back(t);
    }
}

}  // namespace wm
