// Parsing objects: an object's name, place and look (a prop model by name or a primitive
// shape), its components and children, a model's parts as objects, and its behaviours with
// their settings.
#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "game/core/Tags.h"
#include "game/levels/BehaviourRegistry.h"
#include "game/levels/LevelParser.h"
#include "game/models/Props.h"
#include "game/models/SettingProps.h"

namespace wm::leveldef {

namespace {

// The renderer material for a model part shaded as `hint`.
Material MaterialForHint(models::MaterialHint hint, bool castsShadow) {
    // The switch has no default case, and Glossy and Matte are listed although they change
    // nothing: both keep the plain material. Water replaces the whole material, including the
    // shadow flag set just below.
    Material m;
    m.castsShadow = castsShadow;
    switch (hint) {
        case models::MaterialHint::Metallic:
            m.metallic = true;
            break;
        case models::MaterialHint::Emissive:  // gems: a little light of their own, twinkling
            m.emission = Color{0.28f, 0.28f, 0.28f, 1.f};
            m.sparkle = true;
            break;
        case models::MaterialHint::Water:
            m = Material::Water();
            break;
        case models::MaterialHint::Glossy:
        case models::MaterialHint::Matte:
            break;
    }
    return m;
}

// Built once, on the first call. PlaceOf uses the same list for the check and for the error text,
// so the two cannot disagree.
const std::vector<std::string>& KnownTags() {
    static const std::vector<std::string> known = [] {
        std::vector<std::string> v;
        v.reserve(tags::kLevelTags.size());
        for (TagName t : tags::kLevelTags) v.emplace_back(t.name);
        return v;
    }();
    return known;
}

}  // namespace

// Reads one object and, through itself, everything below it. A bad value is reported and leaves
// the field at its default while reading goes on, so one run shows as many problems as possible;
// ParseLevel then drops the level because errors were added.
void Parser::ObjectOf(const Json& j, const std::string& ptr, ObjectDef& obj,
                      const std::string& parentPath, int depth) {
    obj.pointer = ptr;
    if (!Admit(j, ptr, obj, parentPath, depth)) return;
    NameOf(j, ptr, obj);
    // Set before the remaining keys are read, since errors that pass `obj` name it by this path
    // and ModelParts builds its parts' paths on it: "Spot1" below "Animals" becomes
    // "Animals/Spot1".
    obj.path = parentPath.empty() ? obj.name : parentPath + "/" + obj.name;
    UnknownKeys(j, ptr, &obj,
                {"name", "tag", "active", "position", "rotation", "scale", "model", "shape", "size",
                 "material", "collider", "rigidbody", "audio", "burst", "behaviours", "children"},
                "an object");
    PlaceOf(j, ptr, obj);
    std::vector<ObjectDef> parts;
    // Must come before the collider: `fit` holds the measures of the model, shape or "size", which
    // ColliderOf receives as its starting point, or null when there are none.
    std::optional<ColliderSpec> fit = LookOf(j, ptr, obj, parts);
    auto key = [&](const char* k) { return ptr + "/" + k; };
    if (j.contains("collider"))
        obj.collider = ColliderOf(j["collider"], key("collider"), obj, fit ? &*fit : nullptr);
    if (j.contains("rigidbody")) obj.body = BodyOf(j["rigidbody"], key("rigidbody"), obj);
    if (j.contains("audio")) obj.audio = AudioOf(j["audio"], key("audio"), obj);
    if (j.contains("burst")) obj.burst = BurstOf(j["burst"], key("burst"), obj);
    if (j.contains("behaviours")) BehavioursOf(j["behaviours"], key("behaviours"), obj);

    // Model parts go in before the file's children are appended; assigning them later would wipe
    // those children out. The parts do not pass through ObjectOf, so Admit neither counts them nor
    // checks their depth.
    obj.children = std::move(parts);
    if (j.contains("children")) {
        const Json& c = j["children"];
        if (!c.is_array()) {
            Error(key("children"), &obj, "expected a list of objects, got " + Describe(c));
        } else {
            for (size_t i = 0; i < c.size(); ++i) {
                obj.children.emplace_back();
                // The reference to the last child holds during the call, because the recursion
                // adds only to that child's own list and not to this one.
                ObjectOf(c[i], key("children") + "/" + std::to_string(i), obj.children.back(),
                         obj.path, depth + 1);
            }
        }
    }
}

bool Parser::Admit(const Json& j, const std::string& ptr, ObjectDef& obj,
                   const std::string& parentPath, int depth) {
    // A refused entry has no name yet, so it takes its parent's path. It stays in the parent's
    // list with default values.
    if (!j.is_object()) {
        obj.path = parentPath;
        Error(ptr, nullptr, "expected an object, got " + Describe(j));
        return false;
    }
    // Ends the recursion: an object past the limit is turned away before its children are read.
    // One at exactly kMaxDepth is still admitted.
    if (depth > kMaxDepth) {
        obj.path = parentPath;
        Error(ptr, nullptr, fmt::format("objects nest deeper than {} levels", kMaxDepth));
        return false;
    }
    if (!CountObject(ptr)) {
        obj.path = parentPath;
        return false;
    }
    return true;
}

// Runs before obj.path is set, which is why its errors carry only the JSON pointer and no object.
// A "/" in a name would look like two steps in a path. With no name, or a refused one, the object
// stays "Object".
void Parser::NameOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
    if (!j.contains("name")) return;
    if (auto s = String(j["name"], ptr + "/name", nullptr)) {
        if (s->empty() || s->find('/') != std::string::npos || *s == "." || *s == "..")
            Error(ptr + "/name", nullptr,
                  fmt::format("\"{}\" cannot be a name (empty, \"/\", \".\" or \"..\")", *s));
        else
            obj.name = *s;
    }
}

// Each key is optional and checked on its own, so a wrong tag does not keep a wrong position from
// being reported.
void Parser::PlaceOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
    auto key = [&](const char* k) { return ptr + "/" + k; };
    if (j.contains("tag")) {
        if (auto s = String(j["tag"], key("tag"), &obj)) {
            if (std::find(KnownTags().begin(), KnownTags().end(), *s) == KnownTags().end())
                Error(key("tag"), &obj,
                      fmt::format("unknown tag \"{}\" (known: {})", *s, Join(KnownTags())));
            else
                obj.tag = *s;
        }
    }
    if (j.contains("active"))
        if (auto b = Bool(j["active"], key("active"), &obj)) obj.active = *b;
    if (j.contains("position"))
        if (auto v = V3(j["position"], key("position"), &obj)) obj.position = *v;
    if (j.contains("rotation"))
        if (auto v = V3(j["rotation"], key("rotation"), &obj)) obj.rotation = Quat::Euler(*v);
    // A single number scales evenly: 2 becomes {2, 2, 2}. Zero on even one axis is refused;
    // besides hiding the object it would leave its world matrix without an inverse, and
    // FindOpening inverts such matrices.
    if (j.contains("scale")) {
        const Json& s = j["scale"];
        std::optional<Vec3> v;
        if (s.is_number()) {
            if (auto n = Number(s, key("scale"), &obj)) v = Vec3{*n, *n, *n};
        } else {
            v = V3(s, key("scale"), &obj);
        }
        if (v && (v->x == 0 || v->y == 0 || v->z == 0))
            Error(key("scale"), &obj, "a scale of 0 flattens the object to nothing");
        else if (v)
            obj.scale = *v;
    }
}

// Sets the object's mesh and material and returns the measures a collider may take over. It does
// not add a collider itself: without a "collider" key the object has none, whatever is returned
// here.
std::optional<ColliderSpec> Parser::LookOf(const Json& j, const std::string& ptr, ObjectDef& obj,
                                           std::vector<ObjectDef>& parts) {
    auto key = [&](const char* k) { return ptr + "/" + k; };
    std::optional<Vec3> size;
    if (j.contains("size")) size = PositiveV3(j["size"], key("size"), &obj);
    // After this error the model is still read and the shape ignored, so problems in the model's
    // own keys show up as well.
    if (j.contains("model") && j.contains("shape"))
        Error(ptr, &obj, "an object has either a \"model\" or a \"shape\", not both");
    std::optional<ColliderSpec> fit;
    const Json* material = j.contains("material") ? &j["material"] : nullptr;
    if (j.contains("model")) {
        if (auto name = String(j["model"], key("model"), &obj))
            fit = ModelOf(*name, size.value_or(Vec3::one()), ptr, obj, material, parts);
    } else if (j.contains("shape")) {
        if (auto name = String(j["shape"], key("shape"), &obj)) {
            ColliderSpec c;
            if (ShapeOf(*name, size.value_or(Vec3::one()), key("shape"), obj, c)) fit = c;
            if (material) MaterialOf(*material, key("material"), &obj, obj.material);
        }
    } else if (material) {
        Error(key("material"), &obj, "a material needs a \"model\" or a \"shape\" to colour");
    } else if (size && !j.contains("collider")) {
        Error(key("size"), &obj, "\"size\" needs a \"model\", a \"shape\" or a \"collider\"");
    }
    // Also reached when the model or shape gave no measures, so "collider" still has a size to
    // work with. A size of [2, 3, 1] gives a box of 2 x 3 x 1, a radius of 1 from x alone and a
    // height of 3, centred on the object.
    if (!fit && size) {  // a bare collider sized by "size"
        ColliderSpec c;
        c.size = *size;
        c.radius = size->x * 0.5f;
        c.height = size->y;
        fit = c;
    }
    return fit;
}

std::optional<ColliderSpec> Parser::ModelOf(const std::string& name, Vec3 size,
                                            const std::string& ptr, ObjectDef& obj,
                                            const Json* material, std::vector<ObjectDef>& parts) {
    // The setting is asked first, so where it has a model of the same name, that one wins over the
    // general prop.
    auto model = models::SettingModel(*setting, name, size);
    if (!model) model = models::PropModel(name, size);
    if (!model) {
        std::vector<std::string> names;
        for (auto n : models::PropNames()) names.emplace_back(n);
        for (auto n : models::SettingPropNames()) names.emplace_back(n);
        Error(ptr + "/model", &obj,
              fmt::format("unknown model \"{}\" (known: {})", name, Join(names)));
        return std::nullopt;
    }
    ModelParts(*model, obj, material, ptr + "/material", parts);
    models::Bounds b = models::ModelBounds(*model);
    // A model without valid bounds keeps its parts and is still shown; it just offers no measures
    // for a collider.
    if (!b.valid) return std::nullopt;
    ColliderSpec c;
    // A flat model would give a collider with no thickness, so each side is at least 0.02: bounds
    // of 4 x 0 x 4 become 4 x 0.02 x 4, with radius 2 and height 0.02.
    c.size = {std::max(b.size().x, 0.02f), std::max(b.size().y, 0.02f),
              std::max(b.size().z, 0.02f)};
    c.center = b.center();
    c.radius = std::max(c.size.x, c.size.z) * 0.5f;
    c.height = c.size.y;
    return c;
}

// Turns the model's flat list, in which parts name their parent by index, into nested objects.
// Part 0 is the root; it becomes `obj` itself when it has no transform of its own, else a child of
// it.
void Parser::ModelParts(const models::ModelDef& model, ObjectDef& obj, const Json* material,
                        const std::string& materialPtr, std::vector<ObjectDef>& out) {
    if (model.parts.empty()) return;
    // The order decides who wins: first the material of the hint, then the setting's water
    // colours, last the file's "material", which is applied to each part alike.
    auto look = [&](const models::ModelPart& p, ObjectDef& d) {
        d.mesh = p.mesh;
        d.material = MaterialForHint(p.material, p.castsShadow);
        if (p.material == models::MaterialHint::Water) {
            d.material.color = setting->water;
            d.material.patternColor = setting->waterLight;
        }
        if (material) MaterialOf(*material, materialPtr, &obj, d.material);
    };
    auto part = [&](int i, const std::string& parentPath) {
        const models::ModelPart& p = model.parts[static_cast<size_t>(i)];
        ObjectDef d;
        d.name = p.name;
        d.path = parentPath + "/" + p.name;
        // A part has no place of its own in the JSON, so it points to the "model" key that brought
        // it in.
        d.pointer = obj.pointer + "/model";
        d.position = p.position;
        d.rotation = p.rotation;
        d.scale = p.scale;
        look(p, d);
        return d;
    };
    // A std::function because the lambda calls itself by name. Each call collects the direct
    // children of one part and descends into each before going on to the next.
    std::function<void(int, std::vector<ObjectDef>&, const std::string&)> kids =
        [&](int parent, std::vector<ObjectDef>& into, const std::string& path) {
            for (size_t i = 1; i < model.parts.size(); ++i) {
                // A negative parent counts as part 0. With parents {-1, 0, 1, -1}, parts 1 and 3
                // hang from the root and part 2 from part 1. The loop starts at 1 because part 0
                // would otherwise be found as its own child, and the recursion would not end.
                if (std::max(model.parts[i].parent, 0) != parent) continue;
                into.push_back(part(static_cast<int>(i), path));
                ObjectDef& d = into.back();
                kids(static_cast<int>(i), d.children, d.path);
            }
        };
    const models::ModelPart& root = model.parts[0];
    // `obj` already has its position, rotation and scale from the file, so it can take over the
    // root's mesh only if the root adds nothing to them. The comparison is exact.
    if (root.position == Vec3{} && root.rotation == Quat::identity() && root.scale == Vec3::one()) {
        look(root, obj);
        kids(0, out, obj.path);
    } else {  // a root placed off the origin keeps its own transform on a child
        out.push_back(part(0, obj.path));
        kids(0, out.back().children, out.back().path);
    }
}

// A faulty entry is reported and left out while the rest are still read. The same type may appear
// more than once; each entry becomes its own BehaviourDef, in file order.
void Parser::BehavioursOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
    if (!j.is_array()) {
        Error(ptr, &obj, "expected a list of behaviours, got " + Describe(j));
        return;
    }
    const BehaviourRegistry& reg = LevelBehaviours();
    for (size_t i = 0; i < j.size(); ++i) {
        std::string bptr = ptr + "/" + std::to_string(i);
        const Json& b = j[i];
        if (!b.is_object() || !b.contains("type")) {
            Error(bptr, &obj, "a behaviour is an object with a \"type\", got " + Describe(b));
            continue;
        }
        auto type = String(b["type"], bptr + "/type", &obj);
        if (!type) continue;
        const BehaviourSpec* desc = reg.Find(*type);
        if (!desc) {
            Error(bptr + "/type", &obj,
                  fmt::format("unknown behaviour \"{}\" (known: {})", *type, Join(reg.Names())));
            continue;
        }
        BehaviourDef def;
        // Points into the registry, as the `desc` of each setting does, so the registry's entries
        // must stay where they are for as long as the level is in use.
        def.desc = desc;
        def.pointer = bptr;
        for (auto& [key, value] : b.items()) {
            // Neither key is looked up as a setting: "type" was read above, and "comment" is left
            // for notes in the file.
            if (key == "type" || key == "comment") continue;
            std::string sptr = bptr + "/" + PointerKey(key);
            const SettingSpec* s = desc->Find(key);
            if (!s) {
                std::vector<std::string> names;
                for (auto& x : desc->settings) names.push_back(x.name);
                Error(sptr, &obj,
                      fmt::format("unknown setting \"{}\" of {} (settings: {})", key, desc->name,
                                  names.empty() ? std::string("none") : Join(names)));
                continue;
            }
            // Only settings that are written and accepted get an entry. Code that looks one up,
            // like the opening finder, has to expect that it is absent.
            if (auto v = SettingOf(*s, value, sptr, obj)) def.settings.push_back(std::move(*v));
        }
        obj.behaviours.push_back(std::move(def));
    }
}

// Checks the JSON type strictly before reading the value, so a mismatch is reported with the
// setting's name and type. The number and vector helpers get the pointer and object for their own
// reports, so when they return nothing no second message is added.
std::optional<SettingDef> Parser::SettingOf(const SettingSpec& s, const Json& v,
                                            const std::string& ptr, ObjectDef& obj) {
    SettingDef d;
    d.desc = &s;
    d.pointer = ptr;
    // Returns std::nullopt, so a case can report and leave in one statement.
    auto wrong = [&] {
        Error(ptr, &obj,
              fmt::format("{} of type {} cannot be {}", s.name, SettingTypeName(s.type),
                          Describe(v)));
        return std::nullopt;
    };
    switch (s.type) {
        case SettingType::Bool:
            if (!v.is_boolean()) return wrong();
            d.value = v.get<bool>();
            break;
        case SettingType::Int: {
            // 3.0 is refused here because nlohmann keeps it as a floating-point number; a Float
            // setting takes both 3 and 3.0.
            if (!v.is_number_integer()) return wrong();
            auto i = Integer(v, ptr, &obj);
            if (!i) return std::nullopt;
            d.value = *i;
            break;
        }
        case SettingType::Float: {
            if (!v.is_number()) return wrong();
            auto f = Number(v, ptr, &obj);
            if (!f) return std::nullopt;
            d.value = *f;
            break;
        }
        case SettingType::Vec2: {
            if (!v.is_array()) return wrong();
            auto x = V2(v, ptr, &obj);
            if (!x) return std::nullopt;
            d.value = *x;
            break;
        }
        case SettingType::Vec3: {
            if (!v.is_array()) return wrong();
            auto x = V3(v, ptr, &obj);
            if (!x) return std::nullopt;
            d.value = *x;
            break;
        }
        case SettingType::String:
            if (!v.is_string()) return wrong();
            d.value = v.get<std::string>();
            break;
        case SettingType::Enum: {
            if (!v.is_string()) return wrong();
            auto it = std::find(s.enumNames.begin(), s.enumNames.end(), v.get<std::string>());
            if (it == s.enumNames.end()) {
                Error(ptr, &obj,
                      fmt::format("{} cannot be \"{}\" (one of: {})", s.name, v.get<std::string>(),
                                  Join(s.enumNames)));
                return std::nullopt;
            }
            // Stored as the position in enumNames: with the names {"Left", "Right"}, "Right" is 1.
            // Reordering that list changes what existing files mean.
            d.value = static_cast<int>(it - s.enumNames.begin());
            break;
        }
        // A path is only noted here, since the object it names may come later in the file;
        // ResolveReferences fills in `target`. Null is a valid way to say "no object" and leaves
        // refPath empty, while an empty string is refused as a mistake.
        case SettingType::Reference:
            if (v.is_null()) {
                // The cast makes the value hold a GameObject pointer, so even an unset reference
                // keeps the type of its setting.
                d.value = static_cast<GameObject*>(nullptr);
                break;
            }
            if (!v.is_string() || v.get<std::string>().empty()) return wrong();
            d.refPath = v.get<std::string>();
            d.value = static_cast<GameObject*>(nullptr);
            break;
    }
    return d;
}

}  // namespace wm::leveldef
