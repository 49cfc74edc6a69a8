// Building: the objects, components and behaviour settings of a checked level; a whole file
// checked by building it once (CheckLevelFile); the level templates of the assets folder, each
// parsed once and built as often as it is placed.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/gameplay/AnimalsController.h"
#include "game/levels/Assets.h"
#include "game/levels/LevelDef.h"
#include "game/models/Kit.h"

namespace wm {

namespace fs = std::filesystem;

namespace {

using namespace leveldef;

// Builds one level in passes over the same ObjectDef tree: Make creates the objects, AddBehaviours
// the behaviours, and ApplySettings then fills in their settings. The passes must keep this order,
// because a setting may name an object that comes later in the tree and may need a component on
// it.
struct Builder {
    Scene& scene;
    const std::string& file;
    std::vector<LevelError>& errors;
    // Both maps are keyed by the address of a definition, so the LevelDef must neither move nor
    // change while the builder is in use.
    std::unordered_map<const ObjectDef*, GameObject*> made;
    std::unordered_map<const BehaviourDef*, Behaviour*> behaviours;

    GameObject& Make(const ObjectDef& d, Transform* parent) {
        GameObject& go = scene.CreateGameObject(d.name, parent);
        made[&d] = &go;
        go.SetTag(TagName{d.tag});  // one of the level tags: the parser refuses others
        go.transform().SetLocalPosition(d.position);
        go.transform().SetLocalRotation(d.rotation);
        go.transform().SetLocalScale(d.scale);
        if (d.mesh) {
            auto& r = go.AddComponent<MeshRenderer>();
            r.mesh = d.mesh;
            r.material = d.material;
        }
        if (d.body) {
            auto& rb = go.AddComponent<Rigidbody>();
            rb.mass = d.body->mass;
            rb.drag = d.body->drag;
            rb.angularDrag = d.body->angularDrag;
            rb.useGravity = d.body->useGravity;
            rb.friction = d.body->friction;
            rb.bounciness = d.body->bounciness;
            rb.continuous = d.body->continuous;
            if (d.body->kinematic) rb.SetKinematic(true);
        }
        if (d.collider) AddCollider(go, *d.collider);
        if (d.audio) {
            auto& a = go.AddComponent<AudioSource>();
            a.clip = d.audio->clip();
            a.volume = d.audio->volume;
            a.loop = d.audio->loop;
        }
        if (d.burst) go.AddComponent<ParticleEffect>().settings = *d.burst;
        for (auto& c : d.children) Make(c, &go.transform());
        // Hidden after the children are in, so the whole subtree starts asleep.
        if (!d.active) go.SetActive(false);
        return go;
    }

    static void AddCollider(GameObject& go, const ColliderSpec& c) {
        // Each case leaves its new collider here so that the shared fields can be set once below.
        // A new Kind needs its own case, or col is still null at those writes.
        Collider* col = nullptr;
        switch (c.kind) {
            case ColliderSpec::Kind::Box: {
                auto& b = go.AddComponent<BoxCollider>();
                b.size = c.size;
                col = &b;
                break;
            }
            case ColliderSpec::Kind::Sphere: {
                auto& s = go.AddComponent<SphereCollider>();
                s.radius = c.radius;
                col = &s;
                break;
            }
            case ColliderSpec::Kind::Capsule: {
                auto& s = go.AddComponent<CapsuleCollider>();
                s.radius = c.radius;
                // The height is raised to at least the diameter: radius 0.5 with height 0.6 gives
                // 1.
                s.height = std::max(c.height, 2 * c.radius);
                col = &s;
                break;
            }
            case ColliderSpec::Kind::Cylinder: {
                auto& s = go.AddComponent<CylinderCollider>();
                s.radius = c.radius;
                s.height = c.height;
                col = &s;
                break;
            }
            case ColliderSpec::Kind::Convex: {
                auto& s = go.AddComponent<ConvexCollider>();
                s.points = c.points;
                col = &s;
                break;
            }
        }
        col->isTrigger = c.trigger;
        col->center = c.center;
        col->friction = c.friction;
        col->bounciness = c.bounciness;
    }

    // Needs Make to have run for the whole tree, since at() throws for an object that was not
    // made. Settings wait for the next pass.
    void AddBehaviours(const ObjectDef& d) {
        GameObject& go = *made.at(&d);
        for (auto& b : d.behaviours) behaviours[&b] = &b.desc->create(go);
        for (auto& c : d.children) AddBehaviours(c);
    }

    // A setting that fails is recorded and the loop goes on, so one build reports every bad
    // setting instead of stopping at the first.
    void ApplySettings(const ObjectDef& d) {
        for (auto& bd : d.behaviours) {
            Behaviour& b = *behaviours.at(&bd);
            for (auto& s : bd.settings) {
                SettingValue v = s.value;
                // A reference is stored as the definition it points to; here it becomes the object
                // built from that definition.
                if (s.target) v = made.at(s.target);
                std::string err;
                // apply reads the value with std::get, which throws when the variant holds another
                // type. The exception's text then becomes an ordinary level error.
                try {
                    err = s.desc->apply(b, v);
                } catch (const std::exception& e) {
                    err = e.what();
                }
                if (err.empty()) continue;
                std::string place = s.pointer;
                if (!d.path.empty()) place += " [" + d.path + "]";
                // With a reference the text reads like Collider "Cat/Body": 'Body' has no
                // Collider. Without one the quoted path is left out.
                errors.push_back({file, place,
                                  s.refPath.empty() ? fmt::format("{}: {}", s.desc->name, err)
                                                    : fmt::format("{} \"{}\": {}", s.desc->name,
                                                                  s.refPath, err)});
            }
        }
        for (auto& c : d.children) ApplySettings(c);
    }

    // The opening animal stands at one of its places, or walks across the way between its
    // own and the mirrored one: one seeded draw per placement.
    void OpenLevel(const Opening& o) {
        if (!o.spot || o.places.empty()) return;
        auto it = made.find(o.spot);
        if (it == made.end()) return;
        GameObject& spot = *it->second;
        // With two places and walkAcross set, choices is 3: a pick of 0 or 1 stands the spot at
        // that place, and 2 starts the walk.
        int choices = static_cast<int>(o.places.size()) + (o.walkAcross ? 1 : 0);
        auto pick = static_cast<size_t>(Random::Range(0, choices));
        if (pick < o.places.size()) {
            spot.transform().SetLocalPosition(o.places[pick]);
            return;
        }
        auto* ac = spot.GetComponent<AnimalsController>();
        // The walk needs a controller and two ends. Lacking either, the spot stays where the level
        // put it.
        if (!ac || o.places.size() < 2) return;
        // The points are the spot's own children, so they are where the places are until the
        // walk (which reads them once, at its start) moves the spot.
        Vec3 from = o.places[0], to = o.places[1];
        GameObject& p1 = scene.CreateGameObject("OpeningP1", &spot.transform());
        GameObject& p2 = scene.CreateGameObject("OpeningP2", &spot.transform());
        // The offset is turned back by the spot's rotation because p1 is in the spot's local
        // frame. From (2, 0, 0) to (-2, 0, 0) the offset is (-4, 0, 0); a spot turned 180 degrees
        // about y stores (4, 0, 0), which its own rotation turns into (-4, 0, 0) again.
        p1.transform().SetLocalPosition(spot.transform().localRotation().inverse() * (to - from));
        p2.transform().SetLocalPosition({});
        ac->_Walk = true;
        ac->_Point1 = &p1.transform();
        ac->_Point2 = &p2.transform();
        // Distance over walking speed makes this a duration in seconds: 4 m gives 4, while 1 m is
        // held at the minimum of 1.5.
        ac->_Speed = std::max(1.5f, (to - from).magnitude() / kOpeningWalkSpeed);
    }
    static constexpr float kOpeningWalkSpeed = 1.f;  // metres per second
};

}  // namespace

// Returns the new root under parent, or null when a setting could not be applied, with the reasons
// appended to errors.
GameObject* BuildLevel(const LevelDef& level, Scene& scene, Transform* parent,
                       std::vector<LevelError>& errors) {
    // The list may arrive with entries already in it, so failure is judged by its growth from
    // here, not by its being non-empty.
    size_t before = errors.size();
    Builder b{scene, level.file, errors, {}, {}};
    GameObject& root = b.Make(level.root, parent);
    auto& sky = root.AddComponent<Sky>();
    sky.gradient = {level.setting->skyTop, level.setting->skyHorizon};
    // The ambient light takes a little of the setting's sky and ground.
    sky.ambient.sky = models::kit::Mix(AmbientLight{}.sky, level.setting->skyTop, 0.25f);
    sky.ambient.ground = models::kit::Mix(AmbientLight{}.ground, level.setting->track, 0.25f);
    b.AddBehaviours(level.root);
    b.ApplySettings(level.root);
    // Comes last because a walk overwrites the _Walk, _Speed and points that ApplySettings may
    // have taken from the file.
    b.OpenLevel(level.opening);
    if (errors.size() != before) {
        // Switched off before Destroy, so a rejected level is not left active however soon the
        // removal takes effect.
        root.SetActive(false);
        Destroy(&root);
        return nullptr;
    }
    return &root;
}

// Counts the .json files directly in Levels, not those in subfolders. A folder that cannot be
// opened is logged and counts as 0.
int CountLevelTemplates() {
    std::error_code ec;
    int n = 0;
    fs::path dir = AssetsDir() / "Levels";
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") ++n;
    if (ec) Debug::LogErrorf("levels folder {}: {}", dir.string(), ec.message());
    return n;
}

// The name comes without folder or extension: "Level1" reads Levels/Level1.json in the assets
// folder.
std::optional<PrefabFactory> LoadLevelTemplate(const std::string& name) {
    return LevelTemplateFromFile(AssetsDir() / "Levels" / (name + ".json"));
}

// Gives nullopt when the file yields no level. Settings are applied only when the factory runs, so
// a factory returned here can still log errors and produce null.
std::optional<PrefabFactory> LevelTemplateFromFile(const fs::path& file) {
    // A parsed level is immutable: every reload of an unchanged file shares it. A file that
    // changed (size or time) is read again; one with errors is never kept. Only the levels
    // played last are kept (a restart or a return is free), so a long session does not end up
    // holding every level's meshes.
    constexpr size_t kKeptLevels = 3;
    struct Cached {
        fs::file_time_type time;
        uintmax_t size = 0;
        std::shared_ptr<const LevelDef> level;
        // The value of uses when the entry was last stored or fetched; the lowest one is evicted
        // first.
        std::uint64_t used = 0;
    };
    static std::map<fs::path, Cached> cache;
    static std::uint64_t uses = 0;
    // When the time or size cannot be read, a cached entry cannot be matched to the file, so the
    // file is parsed again and the result is not kept.
    std::error_code timeEc, sizeEc;
    fs::file_time_type time = fs::last_write_time(file, timeEc);
    uintmax_t size = fs::file_size(file, sizeEc);
    std::shared_ptr<const LevelDef> level;
    if (auto it = cache.find(file); it != cache.end() && !timeEc && !sizeEc &&
                                    it->second.time == time && it->second.size == size) {
        level = it->second.level;
        it->second.used = ++uses;
    }
    if (!level) {
        std::vector<LevelError> errors;
        level = ParseLevelFile(file, errors);
        for (auto& e : errors) Debug::LogError("level " + e.Text());
        // A failed parse also erases the older entry, so the previous version of a changed file is
        // not served later.
        if (level && !timeEc && !sizeEc)
            cache[file] = {time, size, level, ++uses};
        else
            cache.erase(file);
        // The entry just stored has the highest stamp and survives: with stamps 5, 7, 8 and 9, the
        // one at 5 goes.
        while (cache.size() > kKeptLevels)
            cache.erase(std::min_element(cache.begin(), cache.end(), [](auto& a, auto& b) {
                return a.second.used < b.second.used;
            }));
        // Has to follow the eviction, as until then the cache itself still holds the old levels.
        DropUnusedLevelMeshes();
    }
    if (!level) return std::nullopt;
    // The factory shares ownership of the level, so it still works after the cache drops the
    // entry. Later edits to the file do not reach it.
    return PrefabFactory([level](Scene& scene, Transform* parent) -> GameObject* {
        std::vector<LevelError> errs;
        GameObject* root = BuildLevel(*level, scene, parent, errs);
        for (auto& e : errs) Debug::LogError("level " + e.Text());
        return root;
    });
}

// Returns the problems found, or an empty list when there are none. A file that yields no level
// ends the check early, and inspect runs only on a level that was built; it may add errors of its
// own.
std::vector<LevelError> CheckLevelFile(
    const fs::path& file,
    const std::function<void(GameObject& root, std::vector<LevelError>& errors)>& inspect) {
    std::vector<LevelError> errors;
    auto level = ParseLevelFile(file, errors);
    if (!level) return errors;
    // A running engine is reused; otherwise a temporary one is made, which must live until the
    // root has been destroyed below.
    std::unique_ptr<Engine> scratch;
    if (!Engine::HasCurrent()) scratch = std::make_unique<Engine>();
    Engine& engine = Engine::Current();
    GameObject* root = nullptr;
    {
        // Building and inspecting share this scope, so inspect sees the level before an Awake
        // could change it.
        ConstructionScope scope;
        root = BuildLevel(*level, engine.activeScene(),
                          &engine.templates().templateRoot(engine.activeScene()), errors);
        if (root && inspect) inspect(*root, errors);
    }
    if (root) Destroy(root);
    return errors;
}

}  // namespace wm
