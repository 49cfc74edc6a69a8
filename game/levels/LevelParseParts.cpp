// Parsing the parts of an object: its material, collider, rigid body, audio source and burst,
// and the meshes of the primitive shapes.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "engine/audio/Synth.h"
#include "engine/graphics/Primitives.h"
#include "game/levels/LevelParser.h"

namespace wm::leveldef {

namespace {

// Built on the first call and shared afterwards. MaterialOf looks a pattern name up here, and its
// error lists the same keys, so a pattern added to the table is accepted and shows up in the
// message together. Names are matched exactly, case included.
const std::map<std::string, SurfacePattern, std::less<>>& Patterns() {
    static const std::map<std::string, SurfacePattern, std::less<>> m = {
        {"none", SurfacePattern::None},       {"checker", SurfacePattern::Checker},
        {"stripes", SurfacePattern::Stripes}, {"chevrons", SurfacePattern::Chevrons},
        {"dots", SurfacePattern::Dots},       {"bands", SurfacePattern::Bands},
    };
    return m;
}

// The table holds functions that make clips, not clips, so neither building it nor looking a name
// up synthesises any sound. AudioOf stores the function it finds without calling it.
const std::map<std::string, std::function<AudioClipPtr()>, std::less<>>& Clips() {
    static const std::map<std::string, std::function<AudioClipPtr()>, std::less<>> m = {
        {"Break", [] { return Synth::Break(); }}, {"Pop", [] { return Synth::Pop(); }},
        {"Click", [] { return Synth::Click(); }}, {"Win", [] { return Synth::Win(); }},
        {"Loss", [] { return Synth::Loss(); }},   {"GiftOpen", [] { return Synth::GiftOpen(); }},
    };
    return m;
}

}  // namespace

// Gives out the cache itself by reference, so a caller's changes last for the rest of the run.
// ShapeOf fills it and removes nothing; there is no lock, hence the main-thread rule.
std::map<std::string, MeshPtr>& ShapeMeshes() {
    static std::map<std::string, MeshPtr> cache;
    return cache;
}

// Works as an overlay: a field that is absent, or that fails its check, keeps the value `m` came
// in with. A bad field adds its error and the rest are still read, so one pass reports all the
// mistakes of a material.
void Parser::MaterialOf(const Json& j, const std::string& ptr, const ObjectDef* at, Material& m) {
    if (j.is_string()) {
        if (auto c = ColorOf(j, ptr, at)) m.color = *c;
        return;
    }
    if (!j.is_object()) {
        Error(ptr, at, "expected a colour name or a material object, got " + Describe(j));
        return;
    }
    // Only reports; reading goes on afterwards. A field added below must be added to this list
    // too, or files that use it get an error although the value is applied.
    UnknownKeys(
        j, ptr, at,
        {"color", "alpha", "pattern", "patternColor", "uvScale", "uvOffset", "emission", "unlit",
         "metallic", "water", "sparkle", "castsShadow", "receivesShadow", "doubleSided"},
        "a material");
    auto key = [&](const char* k) { return ptr + "/" + k; };
    if (j.contains("color"))
        if (auto c = ColorOf(j["color"], key("color"), at)) m.color = *c;
    // Has to come after "color", which replaces the whole colour and its alpha with it. With
    // "color": "water" and "alpha": 1.5 the palette colour is set first, then its alpha becomes 1.
    // Clamping is silent, while a value that Number refuses leaves the alpha as it was.
    if (j.contains("alpha"))
        if (auto a = Number(j["alpha"], key("alpha"), at)) m.color.a = std::clamp(*a, 0.f, 1.f);
    if (j.contains("pattern")) {
        if (auto s = String(j["pattern"], key("pattern"), at)) {
            auto it = Patterns().find(*s);
            if (it == Patterns().end())
                Error(key("pattern"), at,
                      fmt::format("unknown pattern \"{}\" (known: {})", *s, KeysOf(Patterns())));
            else
                m.pattern = it->second;
        }
    }
    if (j.contains("patternColor"))
        if (auto c = ColorOf(j["patternColor"], key("patternColor"), at)) m.patternColor = *c;
    if (j.contains("uvScale"))
        if (auto v = V2(j["uvScale"], key("uvScale"), at)) m.uvScale = *v;
    if (j.contains("uvOffset"))
        if (auto v = V2(j["uvOffset"], key("uvOffset"), at)) m.uvOffset = *v;
    if (j.contains("emission"))
        if (auto c = ColorOf(j["emission"], key("emission"), at)) m.emission = *c;
    // Pairs each key with the field it sets, so one loop can read all the flags. The pointers lead
    // into `m` and are used only within this call.
    std::pair<const char*, bool*> flags[] = {{"unlit", &m.unlit},
                                             {"metallic", &m.metallic},
                                             {"water", &m.water},
                                             {"sparkle", &m.sparkle},
                                             {"castsShadow", &m.castsShadow},
                                             {"receivesShadow", &m.receivesShadow},
                                             {"doubleSided", &m.doubleSided}};
    for (auto& [name, field] : flags)
        if (j.contains(name))
            if (auto b = Bool(j[name], key(name), at)) *field = *b;
}

// Works in three steps: find the kind, take starting values from `fit`, then let the object's own
// keys override them. An empty result means either that the file said false, which is no error, or
// that the value could not be used, which has added one. `fit` may be null.
std::optional<ColliderSpec> Parser::ColliderOf(const Json& j, const std::string& ptr,
                                               ObjectDef& obj, const ColliderSpec* fit) {
    // Stays "auto" for true, for an object without "kind", and for an object whose "kind" is not a
    // string; that last case adds an error but the other keys are still read.
    std::string kind = "auto";
    // Set only for the object form. It later decides whether there are overrides to read and which
    // pointer an unknown kind is reported at.
    const Json* cfg = nullptr;
    if (j.is_string()) {
        kind = j.get<std::string>();
    } else if (j.is_boolean()) {
        if (!j.get<bool>()) return std::nullopt;
    } else if (j.is_object()) {
        cfg = &j;
        UnknownKeys(
            j, ptr, &obj,
            {"kind", "size", "center", "radius", "height", "trigger", "friction", "bounciness"},
            "a collider");
        if (j.contains("kind"))
            if (auto s = String(j["kind"], ptr + "/kind", &obj)) kind = *s;
    } else {
        Error(ptr, &obj, "expected a collider kind, true or a collider object, got " + Describe(j));
        return std::nullopt;
    }
    static const std::map<std::string, ColliderSpec::Kind, std::less<>> kinds = {
        {"box", ColliderSpec::Kind::Box},
        {"sphere", ColliderSpec::Kind::Sphere},
        {"capsule", ColliderSpec::Kind::Capsule},
        {"cylinder", ColliderSpec::Kind::Cylinder},
        {"convex", ColliderSpec::Kind::Convex}};
    ColliderSpec c;
    if (kind == "auto") {
        if (fit) c = *fit;  // the shape's own collider, or a box round the model
    } else if (auto it = kinds.find(kind); it != kinds.end()) {
        // A named kind keeps the dimensions of the look but not its kind. The radius is half the
        // larger horizontal extent, so that the round shape reaches the longer side: a fit of size
        // 2 x 1 x 4 gives radius 2 and height 1.
        c.kind = it->second;
        if (fit) {  // sized from the shape or model unless the file says otherwise
            c.size = fit->size;
            c.center = fit->center;
            c.radius = std::max(fit->size.x, fit->size.z) * 0.5f;
            c.height = fit->size.y;
            c.points = fit->points;
        }
        // Of the fits ShapeOf makes, only those of a cone and a wedge carry points, so "convex" on
        // a box shape ends here. The spec is still returned after the error, which lets the
        // remaining keys be checked in the same pass.
        if (c.kind == ColliderSpec::Kind::Convex && c.points.empty())
            Error(ptr, &obj, "a convex collider needs a shape to take its points from");
    } else {
        // "auto" is handled before the lookup and is not in the table, so the message names it by
        // hand. The pointer goes to "/kind" for an object and to the value itself for a plain
        // string.
        Error(cfg ? ptr + "/kind" : ptr, &obj,
              fmt::format("unknown collider kind \"{}\" (known: auto, {})", kind, KeysOf(kinds)));
        return std::nullopt;
    }
    // Read last so that the file's values win over the fitted ones. Each key sets its own field
    // only: a "size" given here does not work out the radius or height again.
    if (cfg) {
        auto key = [&](const char* k) { return ptr + "/" + k; };
        if (cfg->contains("size"))
            if (auto v = PositiveV3((*cfg)["size"], key("size"), &obj)) c.size = *v;
        if (cfg->contains("center"))
            if (auto v = V3((*cfg)["center"], key("center"), &obj)) c.center = *v;
        if (cfg->contains("radius"))
            if (auto v = Positive((*cfg)["radius"], key("radius"), &obj)) c.radius = *v;
        if (cfg->contains("height"))
            if (auto v = Positive((*cfg)["height"], key("height"), &obj)) c.height = *v;
        if (cfg->contains("trigger"))
            if (auto v = Bool((*cfg)["trigger"], key("trigger"), &obj)) c.trigger = *v;
        if (cfg->contains("friction"))
            if (auto v = Number((*cfg)["friction"], key("friction"), &obj)) c.friction = *v;
        if (cfg->contains("bounciness"))
            if (auto v = Number((*cfg)["bounciness"], key("bounciness"), &obj)) c.bounciness = *v;
    }
    return c;
}

// True gives a body with the default settings, false gives none, and an object changes the
// defaults key by key. A field that fails its check keeps its default and the body is still
// returned; only a value of the wrong type yields an empty result with an error.
std::optional<BodySpec> Parser::BodyOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
    BodySpec b;
    if (j.is_boolean()) {
        if (!j.get<bool>()) return std::nullopt;
        return b;
    }
    if (!j.is_object()) {
        Error(ptr, &obj, "expected true or a rigid body object, got " + Describe(j));
        return std::nullopt;
    }
    UnknownKeys(j, ptr, &obj,
                {"mass", "drag", "angularDrag", "useGravity", "friction", "bounciness",
                 "continuous", "kinematic"},
                "a rigid body");
    auto key = [&](const char* k) { return ptr + "/" + k; };
    // Mass goes through Positive, unlike the numbers below, so 0 is reported and the default mass
    // stays.
    if (j.contains("mass"))
        if (auto v = Positive(j["mass"], key("mass"), &obj)) b.mass = *v;
    std::pair<const char*, float*> nums[] = {{"drag", &b.drag},
                                             {"angularDrag", &b.angularDrag},
                                             {"friction", &b.friction},
                                             {"bounciness", &b.bounciness}};
    for (auto& [name, field] : nums)
        if (j.contains(name))
            if (auto v = Number(j[name], key(name), &obj)) *field = *v;
    std::pair<const char*, bool*> flags[] = {
        {"useGravity", &b.useGravity}, {"continuous", &b.continuous}, {"kinematic", &b.kinematic}};
    for (auto& [name, field] : flags)
        if (j.contains(name))
            if (auto v = Bool(j[name], key(name), &obj)) *field = *v;
    return b;
}

// Accepts a bare clip name or an object with a "clip". Without a known clip there is no audio
// source at all, whereas a bad "volume" or "loop" only leaves its default in place.
std::optional<AudioSpec> Parser::AudioOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
    AudioSpec a;
    // Both start at the value itself, for the short form, and move to the inner "clip" for an
    // object. One lookup then serves both forms, and its errors point at the name in either case.
    const Json* clip = &j;
    std::string clipPtr = ptr;
    if (j.is_object()) {
        UnknownKeys(j, ptr, &obj, {"clip", "volume", "loop"}, "an audio source");
        if (!j.contains("clip")) {
            Error(ptr, &obj, "an audio source needs a \"clip\"");
            return std::nullopt;
        }
        clip = &j["clip"];
        clipPtr = ptr + "/clip";
        // Out of range is corrected silently: 1.5 becomes 1 and -0.2 becomes 0.
        if (j.contains("volume"))
            if (auto v = Number(j["volume"], ptr + "/volume", &obj))
                a.volume = std::clamp(*v, 0.f, 1.f);
        if (j.contains("loop"))
            if (auto v = Bool(j["loop"], ptr + "/loop", &obj)) a.loop = *v;
    }
    auto name = String(*clip, clipPtr, &obj);
    if (!name) return std::nullopt;
    auto it = Clips().find(*name);
    if (it == Clips().end()) {
        Error(clipPtr, &obj,
              fmt::format("unknown clip \"{}\" (known: {})", *name, KeysOf(Clips())));
        return std::nullopt;
    }
    a.clip = it->second;
    return a;
}

// Follows the same pattern as BodyOf: true for the defaults, false for none, an object for changes
// to the defaults.
std::optional<BurstSettings> Parser::BurstOf(const Json& j, const std::string& ptr,
                                             ObjectDef& obj) {
    BurstSettings b;
    if (j.is_boolean()) {
        if (!j.get<bool>()) return std::nullopt;
        return b;
    }
    if (!j.is_object()) {
        Error(ptr, &obj, "expected true or a burst object, got " + Describe(j));
        return std::nullopt;
    }
    UnknownKeys(
        j, ptr, &obj,
        {"count", "duration", "speed", "upward", "gravity", "size", "spin", "flat", "colors"},
        "a burst");
    auto key = [&](const char* k) { return ptr + "/" + k; };
    // Clamped without an error, so 0 gives 1 and 2000 gives 500. A fraction such as 2.5 is refused
    // by Integer and the default count stays.
    if (j.contains("count"))
        if (auto v = Integer(j["count"], key("count"), &obj)) b.count = std::clamp(*v, 1, 500);
    std::pair<const char*, float*> nums[] = {{"duration", &b.duration}, {"speed", &b.speed},
                                             {"upward", &b.upward},     {"gravity", &b.gravity},
                                             {"size", &b.size},         {"spin", &b.spin}};
    for (auto& [name, field] : nums)
        if (j.contains(name))
            if (auto v = Number(j[name], key(name), &obj)) *field = *v;
    if (j.contains("flat"))
        if (auto v = Bool(j["flat"], key("flat"), &obj)) b.flat = *v;
    if (j.contains("colors")) {
        const Json& c = j["colors"];
        if (!c.is_array()) {
            Error(key("colors"), &obj, "expected a list of colours, got " + Describe(c));
        } else {
            // A colour that cannot be read is reported at its index in the file and skipped, so
            // the result can be shorter than the list. The good ones are appended in file order.
            for (size_t i = 0; i < c.size(); ++i)
                if (auto col = ColorOf(c[i], key("colors") + "/" + std::to_string(i), &obj))
                    b.colors.push_back(*col);
        }
    }
    return b;
}

// Returns false with an error for an unknown name, leaving `obj` and `fit` untouched. Otherwise it
// sets the mesh of `obj` and overwrites `fit` completely with a collider matching the shape.
bool Parser::ShapeOf(const std::string& shape, Vec3 size, const std::string& ptr, ObjectDef& obj,
                     ColliderSpec& fit) {
    using namespace Primitives;
    auto& cache = ShapeMeshes();
    // Must agree with the chain of branches below, whose last else builds a plane. A name added
    // here without its own branch would pass the check and come out as a plane.
    static const std::vector<std::string> shapes = {"box",  "bevelbox", "sphere", "cylinder",
                                                    "cone", "capsule",  "wedge",  "plane"};
    if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) {
        Error(ptr, &obj, fmt::format("unknown shape \"{}\" (known: {})", shape, Join(shapes)));
        return false;
    }
    // Sizes are rounded to three decimals: a 1 x 2 x 0.5 box has the key "box/1.000/2.000/0.500".
    // Sizes that round alike share the mesh built first, while the collider below uses the exact
    // size.
    std::string key = fmt::format("{}/{:.3f}/{:.3f}/{:.3f}", shape, size.x, size.y, size.z);
    // Round shapes take their radius from x alone; z does not affect them. A cylinder of size 2 x
    // 3 x 5 has radius 1 and height 3.
    float r = size.x * 0.5f;
    MeshPtr mesh;
    {
        // Indexing adds an empty entry for a new key, and the null pointer is the sign that the
        // mesh has still to be built. The later write through `slot` fills that same entry.
        auto& slot = cache[key];
        if (!slot) {
            // The bevel is half the smaller of 0.08 and the thinnest side, so it cannot exceed
            // half of a side: 0.04 for a unit cube, 0.025 when one side is 0.05.
            MeshData d;
            if (shape == "box")
                d = Box(size);
            else if (shape == "bevelbox")
                d = BevelBox(size, std::min({0.08f, size.x, size.y, size.z}) * 0.5f);
            else if (shape == "sphere")
                d = Icosphere(r, 2);
            else if (shape == "cylinder")
                d = Cylinder(r, size.y, 16);
            else if (shape == "cone")
                d = Cone(r, size.y, 16);
            else if (shape == "capsule")
                d = Capsule(r, std::max(size.y, size.x), 14, 3);
            else if (shape == "wedge")
                d = Wedge(size);
            else
                d = Plane({size.x, size.z}, 1, 1, {size.x, size.z});
            // The name and bounds have to be set before the move, because the stored mesh is const
            // and shared by the objects with this key.
            d.name = "shape/" + key;
            d.ComputeBounds();
            slot = std::make_shared<const MeshData>(std::move(d));
        }
        mesh = slot;
    }
    obj.mesh = mesh;
    // Clears whatever the caller had in `fit`. Box, bevelbox and plane then keep the default kind,
    // as no branch below sets one for them.
    fit = ColliderSpec{};
    fit.size = size;
    fit.radius = r;
    fit.height = size.y;
    if (shape == "sphere") {
        fit.kind = ColliderSpec::Kind::Sphere;
    } else if (shape == "cylinder") {
        fit.kind = ColliderSpec::Kind::Cylinder;
    } else if (shape == "capsule") {
        fit.kind = ColliderSpec::Kind::Capsule;
        // The same maximum as in the mesh, so that collider and look agree: a size with x 2 and y
        // 0.5 gives a height of 2 in both.
        fit.height = std::max(size.y, size.x);
    } else if (shape == "cone" || shape == "wedge") {
        fit.kind = ColliderSpec::Kind::Convex;
        // A mesh can repeat a position in several vertices. The set lets each exact position
        // through once, and the points keep the order of the vertices.
        std::set<std::tuple<float, float, float>> seen;
        for (auto& v : mesh->vertices)
            if (seen.insert({v.position.x, v.position.y, v.position.z}).second)
                fit.points.push_back(v.position);
    } else if (shape == "plane") {
        // A plane is flat, so its collider gets a thin extent of 0.02 and the y of the given size
        // is ignored.
        fit.size = {size.x, 0.02f, size.z};
    }
    return true;
}

}  // namespace wm::leveldef
