// Parsing: a level's JSON read into the checked definitions (LevelDef.h), every value checked
// on the way; the references are resolved by LevelCheck.cpp, the objects built by
// LevelBuild.cpp.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/graphics/Primitives.h"
#include "game/content/BehaviourRegistry.h"
#include "game/content/LevelDef.h"
#include "game/content/LevelLoader.h"
#include "game/content/models/Palette.h"
#include "game/content/models/Props.h"
#include "game/content/models/SettingProps.h"

namespace wm {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Without a place the middle part is dropped, so the text never shows an empty field between two
// colons.
std::string LevelError::Text() const {
    return place.empty() ? fmt::format("{}: {}", file, message)
                         : fmt::format("{}: {}: {}", file, place, message);
}

namespace {

using namespace leveldef;

// The renderer material for a model part shaded as `hint`.
Material MaterialForHint(models::MaterialHint hint, bool castsShadow) {
    // Starts from the default material; glossy and matte parts keep it as it is, while water swaps
    // in a complete ready-made one. ModelParts lays the setting's colours and the file's own
    // material over the result.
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

// ---------------------------------------------------------------- names of things

const std::vector<std::string>& KnownTags() {
    // The tags a level file may use; ObjectOf refuses others. "Player" is not among them, since
    // the ball is built by the game's scene and not by a level.
    static const std::vector<std::string> tags = {"Untagged", "Obstacle", "Animals",
                                                  "Cube",     "Water",    "Finish"};
    return tags;
}

const std::map<std::string, Color, std::less<>>& PaletteColors() {
    namespace p = models::palette;
    // Being a map, it lists its names alphabetically in the error for an unknown colour. A name
    // added here is at once accepted wherever ColorOf reads a colour.
    static const std::map<std::string, Color, std::less<>> colors = {
        {"track", p::kTrack},
        {"trackEdge", p::kTrackEdge},
        {"soil", p::kTrackSoil},
        {"water", p::kWater},
        {"waterLight", p::kWaterRipple},
        {"lethal", p::kLethal},
        {"steel", p::kSteel},
        {"wood", p::kWood},
        {"woodDark", p::kWoodDark},
        {"diamond", p::kDiamond},
        {"diamondLight", p::kDiamondLight},
        {"blockYellow", p::kBlockYellow},
        {"blockViolet", p::kBlockViolet},
        {"blockPink", p::kBlockPink},
        {"finishDark", p::kFinishDark},
        {"gold", p::kGold},
        {"parade", p::kParade},
        {"leaf", p::kLeaf},
        {"leafLight", p::kLeafLight},
        {"pine", p::kPine},
        {"trunk", p::kTrunk},
        {"rock", p::kRock},
        {"primary", p::kPrimary},
        {"secondary", p::kSecondary},
        {"ink", p::kInk},
        {"white", Color::white()},
        {"black", Color::black()},
    };
    return colors;
}

const std::map<std::string, SurfacePattern, std::less<>>& Patterns() {
    static const std::map<std::string, SurfacePattern, std::less<>> m = {
        {"none", SurfacePattern::None},       {"checker", SurfacePattern::Checker},
        {"stripes", SurfacePattern::Stripes}, {"chevrons", SurfacePattern::Chevrons},
        {"dots", SurfacePattern::Dots},       {"bands", SurfacePattern::Bands},
    };
    return m;
}

const std::map<std::string, std::function<AudioClipPtr()>, std::less<>>& Clips() {
    // Holds functions that make the clips, not the clips themselves, so looking up a name while
    // parsing synthesises no sound.
    static const std::map<std::string, std::function<AudioClipPtr()>, std::less<>> m = {
        {"Break", [] { return Synth::Break(); }}, {"Pop", [] { return Synth::Pop(); }},
        {"Click", [] { return Synth::Click(); }}, {"Win", [] { return Synth::Win(); }},
        {"Loss", [] { return Synth::Loss(); }},   {"GiftOpen", [] { return Synth::GiftOpen(); }},
    };
    return m;
}

template <class Map>
std::string KeysOf(const Map& m) {
    // The separator goes in front of each key but the first, so one key stands alone and an empty
    // map gives an empty text.
    std::string out;
    for (auto& [k, v] : m) out += (out.empty() ? "" : ", ") + k;
    return out;
}
std::string Join(const std::vector<std::string>& v) {
    // Unlike KeysOf this keeps the order of the list it is given, which for enum settings is the
    // order of their values.
    std::string out;
    for (auto& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::string Describe(const Json& j) {
    // Strings of a parsed file are valid UTF-8, and nesting is bounded before parsing.
    return Excerpt(j.dump(), 40);
}

// An error quotes little of the file: every "quoted" run of the message at most 60
// characters, the whole at most 1000.
std::string ClipQuotes(const std::string& message) {
    // Copies up to and including an opening quote, then the clipped inside, then the closing
    // quote, and goes on behind it. A last quote without a partner ends the loop by copying the
    // rest unchanged.
    std::string out;
    size_t i = 0;
    while (i < message.size()) {
        size_t open = message.find('"', i);
        size_t close = open == std::string::npos ? open : message.find('"', open + 1);
        if (close == std::string::npos) {
            out += message.substr(i);
            break;
        }
        out += message.substr(i, open + 1 - i);
        out += Excerpt(std::string_view(message).substr(open + 1, close - open - 1), 60);
        out += '"';
        i = close + 1;
    }
    // The overall cap also bounds what lies outside quotes, such as long lists of known names, or
    // text that a quote inside a quoted value has shifted out of its pair.
    return Excerpt(out, 1000);
}

// Escapes a key for use in a JSON pointer: "a/b~c" becomes "a~1b~0c". Without it a key holding a
// slash would read as two steps of the path. Working character by character keeps the "~" of a
// fresh escape from being escaped again.
std::string PointerKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// ---------------------------------------------------------------- parsing

// Meshes of the primitive shapes by shape and size, main thread only.
std::map<std::string, MeshPtr>& ShapeMeshes() {
    // Handed out by non-const reference because ShapeOf fills it and DropUnusedLevelMeshes prunes
    // it. There is no lock.
    static std::map<std::string, MeshPtr> cache;
    return cache;
}

// Applies to whatever goes through Number, so also to angles, masses and speeds, not just to
// positions.
constexpr float kMaxCoordinate = 1e5f;
constexpr int kMaxDepth = 64;  // objects inside objects; deeper files are refused, not recursed
// Far looser than kMaxDepth on purpose of order: an object at depth d sits at JSON level 1 + 2d,
// as each step adds a list and an object. Depth 65 is level 131, so objects nested too deep get
// the clearer error about objects and not this one.
constexpr int kMaxJsonDepth = 512;  // arrays and objects inside each other, checked before parsing
constexpr int kMaxObjects = 1000;   // objects of one file (its models' parts not counted)
// Checked by ParseLevel once the whole tree is read, not while the bodies are being parsed.
constexpr size_t kMaxMovingBodies = 64;  // rigid bodies that are not kinematic

// Reads the values of one file into definitions. A reader that meets a bad value reports it and
// returns nothing, and its caller then keeps the default and reads on, so one pass gathers many
// errors. What it leaves behind after an error may be incomplete; ParseLevel discards it by
// comparing the error count.
class Parser {
  public:
    Parser(std::string file, std::vector<LevelError>& errors)
        : file_(std::move(file)), errors_(errors) {}

    void Error(const std::string& pointer, const ObjectDef* at, const std::string& message) {
        // The empty pointer means the whole document and is shown as "/". With an object whose
        // path is known the place becomes, for example, "/objects/2/tag [Pad]".
        std::string place = pointer.empty() ? "/" : pointer;
        if (at && !at->path.empty()) place += " [" + at->path + "]";
        errors_.push_back({file_, Excerpt(place, 200), ClipQuotes(message)});
    }

    // Counts one more object of the file; false (with one error) past the limit.
    bool CountObject(const std::string& ptr) {
        // The count keeps rising past the limit, and the test for exactly one over makes the
        // message appear once: object 1001 reports, object 1002 is refused in silence.
        if (++objects_ <= kMaxObjects) return true;
        if (objects_ == kMaxObjects + 1)
            Error(ptr, nullptr,
                  fmt::format("the level has more than {} objects; the rest are not read",
                              kMaxObjects));
        return false;
    }

    // ---- plain values ----

    std::optional<float> Number(const Json& j, const std::string& ptr, const ObjectDef* at) {
        if (!j.is_number()) {
            Error(ptr, at, "expected a number, got " + Describe(j));
            return std::nullopt;
        }
        double d = j.get<double>();
        // Tested as a double, before narrowing: 100000.001 would round to exactly 100000 as a
        // float and slip through. The limits themselves are accepted.
        if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate) {
            Error(ptr, at,
                  fmt::format("{} is out of range (at most {})", Describe(j), kMaxCoordinate));
            return std::nullopt;
        }
        return static_cast<float>(d);
    }
    std::optional<float> Positive(const Json& j, const std::string& ptr, const ObjectDef* at) {
        // Number has already reported a wrong type or range, so an empty result passes through
        // without a second error. The sign is tested on the narrowed value: 1e-50 has become 0 by
        // then and is refused.
        auto v = Number(j, ptr, at);
        if (v && *v <= 0.f) {
            Error(ptr, at, "must be greater than 0, got " + Describe(j));
            return std::nullopt;
        }
        return v;
    }
    std::optional<int> Integer(const Json& j, const std::string& ptr, const ObjectDef* at) {
        // Goes by how the number is written: 3 is a whole number, 3.0 is not.
        if (!j.is_number_integer()) {
            Error(ptr, at, "expected a whole number, got " + Describe(j));
            return std::nullopt;
        }
        // Unsigned values are compared as unsigned first. Read as a signed 64-bit number,
        // 18446744073709551615 would turn into -1 and pass the range test.
        if (j.is_number_unsigned()
                ? j.get<uint64_t>() > 2147483647ull
                : (j.get<int64_t>() > 2147483647ll || j.get<int64_t>() < -2147483648ll)) {
            Error(ptr, at, Describe(j) + " does not fit in a 32-bit integer");
            return std::nullopt;
        }
        return static_cast<int>(j.get<int64_t>());
    }
    std::optional<bool> Bool(const Json& j, const std::string& ptr, const ObjectDef* at) {
        // No conversion takes place: 0, 1 and "true" are refused.
        if (!j.is_boolean()) {
            Error(ptr, at, "expected true or false, got " + Describe(j));
            return std::nullopt;
        }
        return j.get<bool>();
    }
    std::optional<std::string> String(const Json& j, const std::string& ptr, const ObjectDef* at) {
        if (!j.is_string()) {
            Error(ptr, at, "expected a string, got " + Describe(j));
            return std::nullopt;
        }
        return j.get<std::string>();
    }
    template <size_t N>
    std::optional<std::array<float, N>> Array(const Json& j, const std::string& ptr,
                                              const ObjectDef* at) {
        // The length must match exactly; a missing coordinate is not filled with 0. The message
        // knows two shapes, so another N would need its own text.
        if (!j.is_array() || j.size() != N) {
            Error(ptr, at,
                  fmt::format("expected {}, got {}", N == 2 ? "[x, y]" : "[x, y, z]", Describe(j)));
            return std::nullopt;
        }
        std::array<float, N> out{};
        for (size_t i = 0; i < N; ++i) {
            // The index joins the pointer, so a bad z of a position is reported at
            // ".../position/2". Reading stops at the first bad element.
            auto v = Number(j[i], ptr + "/" + std::to_string(i), at);
            if (!v) return std::nullopt;
            out[i] = *v;
        }
        return out;
    }
    std::optional<Vec3> V3(const Json& j, const std::string& ptr, const ObjectDef* at) {
        auto a = Array<3>(j, ptr, at);
        if (!a) return std::nullopt;
        return Vec3{(*a)[0], (*a)[1], (*a)[2]};
    }
    std::optional<Vec3> PositiveV3(const Json& j, const std::string& ptr, const ObjectDef* at) {
        auto v = V3(j, ptr, at);
        // Tests all three extents but reports once, at the array and not at the element.
        if (v && (v->x <= 0 || v->y <= 0 || v->z <= 0)) {
            Error(ptr, at, "every extent must be greater than 0, got " + Describe(j));
            return std::nullopt;
        }
        return v;
    }
    std::optional<Vec2> V2(const Json& j, const std::string& ptr, const ObjectDef* at) {
        auto a = Array<2>(j, ptr, at);
        if (!a) return std::nullopt;
        return Vec2{(*a)[0], (*a)[1]};
    }
    std::optional<Color> ColorOf(const Json& j, const std::string& ptr, const ObjectDef* at) {
        auto s = String(j, ptr, at);
        if (!s) return std::nullopt;
        // The length and digit tests come before std::stoul, which would throw on text without
        // digits: "#FF8000" gives 0xFF8000. A short form such as "#FFF" fails the length test, is
        // looked up as a palette name and ends as an unknown colour.
        if (s->size() == 7 && (*s)[0] == '#' &&
            s->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
            return Color::Hex(static_cast<uint32_t>(std::stoul(s->substr(1), nullptr, 16)));
        auto& pal = PaletteColors();
        if (auto it = pal.find(*s); it != pal.end()) return it->second;
        Error(ptr, at,
              fmt::format("unknown colour \"{}\" (a palette name: {}; or \"#RRGGBB\")", *s,
                          KeysOf(pal)));
        return std::nullopt;
    }

    // Reports keys of `j` not in `known`.
    void UnknownKeys(const Json& j, const std::string& ptr, const ObjectDef* at,
                     std::initializer_list<std::string_view> known, std::string_view what) {
        // Catches misspellings that would otherwise do nothing: "postion" would leave the object
        // at its default place without a word. It reports and returns, so the keys that are known
        // are still read. "comment" is let through, which gives level authors a place for notes.
        for (auto& [key, value] : j.items()) {
            if (key == "comment") continue;
            if (std::find(known.begin(), known.end(), key) == known.end()) {
                std::string list;
                for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
                Error(ptr + "/" + PointerKey(key), at,
                      fmt::format("unknown key \"{}\" of {} (known: {})", key, what, list));
            }
        }
    }

    // ---- the parts of an object ----

    // Material fields over `m` (a colour name alone sets only the colour).
    void MaterialOf(const Json& j, const std::string& ptr, const ObjectDef* at, Material& m) {
        // Changes just the fields the file names, so what the caller put into m beforehand shows
        // through wherever the file is silent. ModelParts relies on this to recolour a part
        // without losing its metallic or water look.
        if (j.is_string()) {
            if (auto c = ColorOf(j, ptr, at)) m.color = *c;
            return;
        }
        if (!j.is_object()) {
            Error(ptr, at, "expected a colour name or a material object, got " + Describe(j));
            return;
        }
        UnknownKeys(j, ptr, at,
                    {"color", "alpha", "pattern", "patternColor", "uvScale", "uvOffset", "emission",
                     "unlit", "metallic", "water", "sparkle", "castsShadow", "receivesShadow",
                     "doubleSided"},
                    "a material");
        auto key = [&](const char* k) { return ptr + "/" + k; };
        if (j.contains("color"))
            if (auto c = ColorOf(j["color"], key("color"), at)) m.color = *c;
        // Must follow the colour, which replaces m.color whole, alpha included. Values outside
        // 0..1 are clamped, not reported: 1.5 becomes 1.
        if (j.contains("alpha"))
            if (auto a = Number(j["alpha"], key("alpha"), at)) m.color.a = std::clamp(*a, 0.f, 1.f);
        if (j.contains("pattern")) {
            if (auto s = String(j["pattern"], key("pattern"), at)) {
                auto it = Patterns().find(*s);
                if (it == Patterns().end())
                    Error(
                        key("pattern"), at,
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
        // Pairs each key with the field it sets. A flag added here also needs its name in the
        // UnknownKeys list above, or files that use it are refused.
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

    std::optional<ColliderSpec> ColliderOf(const Json& j, const std::string& ptr, ObjectDef& obj,
                                           const ColliderSpec* fit) {
        // Accepts a kind name, true or false, or an object with details. true and an object
        // without "kind" mean "auto". `fit` is the collider that suits the object's shape, model
        // or size, and is null when it has none of these.
        std::string kind = "auto";
        const Json* cfg = nullptr;
        if (j.is_string()) {
            kind = j.get<std::string>();
        } else if (j.is_boolean()) {
            // false means no collider and is no error, the same result as leaving the key out.
            if (!j.get<bool>()) return std::nullopt;
        } else if (j.is_object()) {
            cfg = &j;
            UnknownKeys(
                j, ptr, &obj,
                {"kind", "size", "center", "radius", "height", "trigger", "friction", "bounciness"},
                "a collider");
            // A "kind" that is not a string leaves "auto" in place; the error is already noted.
            if (j.contains("kind"))
                if (auto s = String(j["kind"], ptr + "/kind", &obj)) kind = *s;
        } else {
            Error(ptr, &obj,
                  "expected a collider kind, true or a collider object, got " + Describe(j));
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
            // Takes over kind, measures and points together. Without a fit the plain defaults of
            // ColliderSpec remain.
            if (fit) c = *fit;  // the shape's own collider, or a box round the model
        } else if (auto it = kinds.find(kind); it != kinds.end()) {
            c.kind = it->second;
            if (fit) {  // sized from the shape or model unless the file says otherwise
                c.size = fit->size;
                c.center = fit->center;
                // Half the wider horizontal extent: a model of 2 x 1 x 3 asked for as a cylinder
                // gets radius 1.5 and height 1.
                c.radius = std::max(fit->size.x, fit->size.z) * 0.5f;
                c.height = fit->size.y;
                c.points = fit->points;
            }
            // ShapeOf supplies points for cones and wedges alone, so "convex" on a model, another
            // shape or a bare collider is reported.
            if (c.kind == ColliderSpec::Kind::Convex && c.points.empty())
                Error(ptr, &obj, "a convex collider needs a shape to take its points from");
        } else {
            Error(
                cfg ? ptr + "/kind" : ptr, &obj,
                fmt::format("unknown collider kind \"{}\" (known: auto, {})", kind, KeysOf(kinds)));
            return std::nullopt;
        }
        // Comes after the fit so that the file has the last word. Each key changes its own field
        // only; a new size does not recompute the radius or the height.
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
                if (auto v = Number((*cfg)["bounciness"], key("bounciness"), &obj))
                    c.bounciness = *v;
        }
        return c;
    }

    std::optional<BodySpec> BodyOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
        // Starts from the defaults of BodySpec: true takes them as they are, an object changes the
        // ones it names, and false gives no body.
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
        if (j.contains("mass"))
            if (auto v = Positive(j["mass"], key("mass"), &obj)) b.mass = *v;
        // The pointers lead into the local b, so the table is good for this call only. Mass is
        // kept out of it because it must be greater than 0, which Number does not check.
        std::pair<const char*, float*> nums[] = {{"drag", &b.drag},
                                                 {"angularDrag", &b.angularDrag},
                                                 {"friction", &b.friction},
                                                 {"bounciness", &b.bounciness}};
        for (auto& [name, field] : nums)
            if (j.contains(name))
                if (auto v = Number(j[name], key(name), &obj)) *field = *v;
        std::pair<const char*, bool*> flags[] = {{"useGravity", &b.useGravity},
                                                 {"continuous", &b.continuous},
                                                 {"kinematic", &b.kinematic}};
        for (auto& [name, field] : flags)
            if (j.contains(name))
                if (auto v = Bool(j[name], key(name), &obj)) *field = *v;
        return b;
    }

    std::optional<AudioSpec> AudioOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
        AudioSpec a;
        // Both forms share the lookup below: for "Pop" the clip is the value itself, for {"clip":
        // "Pop", "volume": 0.5} it is the inner value. clipPtr moves along with it, so an error
        // names the place where the clip name stands.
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
            // A volume out of range is clamped, not refused: 3 plays as 1 and -1 as 0.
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
        // Stores the function that makes the clip; nothing is synthesised here.
        a.clip = it->second;
        return a;
    }

    std::optional<BurstSettings> BurstOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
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
        // The count is clamped to 1..500, so 0 becomes 1 and 2000 becomes 500 without an error.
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
                // A bad colour is reported with its index and left out; the ones after it are
                // still read.
                for (size_t i = 0; i < c.size(); ++i)
                    if (auto col = ColorOf(c[i], key("colors") + "/" + std::to_string(i), &obj))
                        b.colors.push_back(*col);
            }
        }
        return b;
    }

    // Mesh and collider of a primitive shape. Shapes are white; the material colours them.
    bool ShapeOf(const std::string& shape, Vec3 size, const std::string& ptr, ObjectDef& obj,
                 ColliderSpec& fit) {
        using namespace Primitives;
        auto& cache = ShapeMeshes();
        static const std::vector<std::string> shapes = {"box",  "bevelbox", "sphere", "cylinder",
                                                        "cone", "capsule",  "wedge",  "plane"};
        // Tested before the cache is touched, since cache[key] would leave an empty entry behind
        // for an unknown name.
        if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) {
            Error(ptr, &obj, fmt::format("unknown shape \"{}\" (known: {})", shape, Join(shapes)));
            return false;
        }
        // The sizes enter the key with three decimals, as in "box/1.000/2.000/3.000", so sizes
        // that print alike share the mesh that was built first.
        std::string key = fmt::format("{}/{:.3f}/{:.3f}/{:.3f}", shape, size.x, size.y, size.z);
        // Round shapes take their radius from x alone; z has no influence on a sphere, cylinder,
        // cone or capsule, though it is still part of the key.
        float r = size.x * 0.5f;
        MeshPtr mesh;
        {
            auto& slot = cache[key];
            if (!slot) {
                MeshData d;
                // The bevel is half of the smallest side but at most 0.04: 0.04 on a unit cube,
                // 0.025 on a slab 0.05 thick. Opposite bevels therefore never overlap. A capsule
                // is made at least as tall as it is wide, because its two caps alone take up one
                // diameter.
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
                d.name = "shape/" + key;
                d.ComputeBounds();
                // Stored as const, since objects of this and other levels share it. The bounds
                // have to be computed before this step.
                slot = std::make_shared<const MeshData>(std::move(d));
            }
            mesh = slot;
        }
        obj.mesh = mesh;
        // Starts afresh; box, bevelbox and plane keep the default kind and get their size from
        // here.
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
            // Uses the same minimum as the mesh, so the collider is as tall as what is seen: a
            // size of 2 x 1 gives height 2 for both.
            fit.height = std::max(size.y, size.x);
        } else if (shape == "cone" || shape == "wedge") {
            fit.kind = ColliderSpec::Kind::Convex;
            // A mesh may repeat a position in several vertices, while a convex collider needs it
            // once. The set compares exact coordinates.
            std::set<std::tuple<float, float, float>> seen;
            for (auto& v : mesh->vertices)
                if (seen.insert({v.position.x, v.position.y, v.position.z}).second)
                    fit.points.push_back(v.position);
        } else if (shape == "plane") {
            // A plane's y size is ignored: it has no thickness of its own, and its collider is a
            // slab 0.02 thick.
            fit.size = {size.x, 0.02f, size.z};
        }
        return true;
    }

    // ---- objects ----

    void ObjectOf(const Json& j, const std::string& ptr, ObjectDef& obj,
                  const std::string& parentPath, int depth = 1) {
        // Set before the first return, so that later steps such as the limit on moving bodies can
        // still name the object's place. The order here matters: name first, then the path built
        // from it, then the parts whose errors show that path.
        obj.pointer = ptr;
        if (!j.is_object()) {
            obj.path = parentPath;
            Error(ptr, nullptr, "expected an object, got " + Describe(j));
            return;
        }
        // The top objects have depth 1, so depth 64 is still read and 65 is refused. Returning
        // here keeps its children from being visited at all, which bounds the recursion.
        if (depth > kMaxDepth) {
            obj.path = parentPath;
            Error(ptr, nullptr, fmt::format("objects nest deeper than {} levels", kMaxDepth));
            return;
        }
        if (!CountObject(ptr)) {
            obj.path = parentPath;
            return;
        }
        if (j.contains("name")) {
            // No object is passed to the error calls here, because the path is not known until the
            // name is.
            if (auto s = String(j["name"], ptr + "/name", nullptr)) {
                // A slash separates the names in a path, so a name holding one would look like two
                // objects.
                if (s->empty() || s->find('/') != std::string::npos || *s == "." || *s == "..")
                    Error(
                        ptr + "/name", nullptr,
                        fmt::format("\"{}\" cannot be a name (empty, \"/\", \".\" or \"..\")", *s));
                else
                    obj.name = *s;
            }
        }
        // Top objects start the path with their own name, since the level's root is left out:
        // "Pad", then "Pad/Finish" for its child. After a refused name the default name stands in.
        obj.path = parentPath.empty() ? obj.name : parentPath + "/" + obj.name;
        UnknownKeys(
            j, ptr, &obj,
            {"name", "tag", "active", "position", "rotation", "scale", "model", "shape", "size",
             "material", "collider", "rigidbody", "audio", "burst", "behaviours", "children"},
            "an object");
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
        if (j.contains("scale")) {
            const Json& s = j["scale"];
            std::optional<Vec3> v;
            // One number scales evenly: 2 means {2, 2, 2}. A 0 on any axis is refused, while
            // negative values pass.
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

        // What it looks like: a prop model by name or a primitive shape.
        std::optional<Vec3> size;
        if (j.contains("size")) size = PositiveV3(j["size"], key("size"), &obj);
        // Reported, but reading goes on with the model; the shape is then ignored.
        if (j.contains("model") && j.contains("shape"))
            Error(ptr, &obj, "an object has either a \"model\" or a \"shape\", not both");
        // The two results of the look: `fit`, the measures a collider can fall back on, and
        // `parts`, the child objects a model brings along. Parts wait here because obj.children is
        // filled further down.
        std::optional<ColliderSpec> fit;
        std::vector<ObjectDef> parts;
        Material patch;  // the file's material over each part's own
        // Null when the file gives no material. A model applies it to each of its parts, a shape
        // to the object itself.
        const Json* material = j.contains("material") ? &j["material"] : nullptr;
        if (j.contains("model")) {
            if (auto name = String(j["model"], key("model"), &obj)) {
                // The level's setting is asked first, so its own version of a name wins over the
                // common prop. Without a "size" the models are asked for at 1 x 1 x 1.
                auto model = models::SettingModel(*setting, *name, size.value_or(Vec3::one()));
                if (!model) model = models::PropModel(*name, size.value_or(Vec3::one()));
                if (!model) {
                    // Both sources are listed, as the name may be meant for either.
                    std::vector<std::string> names;
                    for (auto n : models::PropNames()) names.emplace_back(n);
                    for (auto n : models::SettingPropNames()) names.emplace_back(n);
                    Error(key("model"), &obj,
                          fmt::format("unknown model \"{}\" (known: {})", *name, Join(names)));
                } else {
                    ModelParts(*model, obj, material, key("material"), parts);
                    models::Bounds b = models::ModelBounds(*model);
                    // A model without valid bounds offers no fit. Flat ones are thickened to 0.02,
                    // so one of 4 x 0 x 4 gets a box of 4 x 0.02 x 4, placed at the centre of the
                    // bounds and not at the object's origin.
                    if (b.valid) {
                        ColliderSpec c;
                        c.size = {std::max(b.size().x, 0.02f), std::max(b.size().y, 0.02f),
                                  std::max(b.size().z, 0.02f)};
                        c.center = b.center();
                        c.radius = std::max(c.size.x, c.size.z) * 0.5f;
                        c.height = c.size.y;
                        fit = c;
                    }
                }
            }
        } else if (j.contains("shape")) {
            if (auto name = String(j["shape"], key("shape"), &obj)) {
                ColliderSpec c;
                if (ShapeOf(*name, size.value_or(Vec3::one()), key("shape"), obj, c)) fit = c;
                // Read even when the shape name was wrong, so that mistakes in the material show
                // up in the same run.
                if (material) MaterialOf(*material, key("material"), &obj, obj.material);
            }
        } else if (material) {
            Error(key("material"), &obj, "a material needs a \"model\" or a \"shape\" to colour");
        } else if (size && !j.contains("collider")) {
            Error(key("size"), &obj, "\"size\" needs a \"model\", a \"shape\" or a \"collider\"");
        }
        // With "size": [2, 1, 4] and a collider this gives a box of those extents, or radius 1 and
        // height 1 for the round kinds.
        if (!fit && size) {  // a bare collider sized by "size"
            ColliderSpec c;
            c.size = *size;
            c.radius = size->x * 0.5f;
            c.height = size->y;
            fit = c;
        }

        // Has to follow the look, which decides the fit. The pointer is used during the call only.
        if (j.contains("collider"))
            obj.collider = ColliderOf(j["collider"], key("collider"), obj, fit ? &*fit : nullptr);
        if (j.contains("rigidbody")) obj.body = BodyOf(j["rigidbody"], key("rigidbody"), obj);
        if (j.contains("audio")) obj.audio = AudioOf(j["audio"], key("audio"), obj);
        if (j.contains("burst")) obj.burst = BurstOf(j["burst"], key("burst"), obj);
        if (j.contains("behaviours")) BehavioursOf(j["behaviours"], key("behaviours"), obj);

        // Model parts come first and the file's children after them, so indexes into a model's
        // parts hold however many children the file adds. It must precede the loop, as the
        // assignment replaces the list.
        obj.children = std::move(parts);
        if (j.contains("children")) {
            const Json& c = j["children"];
            if (!c.is_array()) {
                Error(key("children"), &obj, "expected a list of objects, got " + Describe(c));
            } else {
                for (size_t i = 0; i < c.size(); ++i) {
                    // The reference from back() stays good during the call, because the recursion
                    // adds to the child's own list and not to this one.
                    obj.children.emplace_back();
                    ObjectOf(c[i], key("children") + "/" + std::to_string(i), obj.children.back(),
                             obj.path, depth + 1);
                }
            }
        }
    }

    // The model's root part goes on the object itself; the others become children named after
    // their parts, in part order (so a parade ground's slots are its first children).
    void ModelParts(const models::ModelDef& model, ObjectDef& obj, const Json* material,
                    const std::string& materialPtr, std::vector<ObjectDef>& out) {
        // A model without parts leaves the object without a mesh, and reading model.parts[0] below
        // would be out of bounds.
        if (model.parts.empty()) return;
        // Layers the look from general to specific: the material for the hint, then the setting's
        // water colours, then the file's own material. Reversing the steps would let the setting
        // override what the level author wrote.
        auto look = [&](const models::ModelPart& p, ObjectDef& d) {
            d.mesh = p.mesh;
            d.material = MaterialForHint(p.material, p.castsShadow);
            if (p.material == models::MaterialHint::Water) {
                d.material.color = setting->water;
                d.material.patternColor = setting->waterLight;
            }
            if (material) MaterialOf(*material, materialPtr, &obj, d.material);
        };
        // Turns one model part into an object definition. Parts have no place of their own in the
        // file, so their pointer is that of the object's "model" key.
        auto part = [&](int i, const std::string& parentPath) {
            const models::ModelPart& p = model.parts[static_cast<size_t>(i)];
            ObjectDef d;
            d.name = p.name;
            d.path = parentPath + "/" + p.name;
            d.pointer = obj.pointer + "/model";
            d.position = p.position;
            d.rotation = p.rotation;
            d.scale = p.scale;
            look(p, d);
            return d;
        };
        // A std::function because a lambda cannot call itself by name. For each parent it scans
        // the whole list, which keeps siblings in part order.
        std::function<void(int, std::vector<ObjectDef>&, const std::string&)> kids =
            [&](int parent, std::vector<ObjectDef>& into, const std::string& path) {
                // Part 0 is the root and is placed by the code below. A negative parent counts as
                // 0, so with parents -1, 0, 0, 1 the parts 1 and 2 hang on the root and 3 hangs on
                // 1.
                for (size_t i = 1; i < model.parts.size(); ++i) {
                    if (std::max(model.parts[i].parent, 0) != parent) continue;
                    into.push_back(part(static_cast<int>(i), path));
                    // The reference survives the recursion, which appends to d.children and leaves
                    // `into` alone.
                    ObjectDef& d = into.back();
                    kids(static_cast<int>(i), d.children, d.path);
                }
            };
        // The choice shows in the paths: a root without a transform becomes the object itself and
        // a part is "Tree/Leaf"; otherwise the root is a child, say "Trunk", and the part is
        // "Tree/Trunk/Leaf". The object's own transform cannot take the root's, as it belongs to
        // the file.
        const models::ModelPart& root = model.parts[0];
        if (root.position == Vec3{} && root.rotation == Quat::identity() &&
            root.scale == Vec3::one()) {
            look(root, obj);
            kids(0, out, obj.path);
        } else {  // a root placed off the origin keeps its own transform on a child
            out.push_back(part(0, obj.path));
            kids(0, out.back().children, out.back().path);
        }
    }

    void BehavioursOf(const Json& j, const std::string& ptr, ObjectDef& obj) {
        if (!j.is_array()) {
            Error(ptr, &obj, "expected a list of behaviours, got " + Describe(j));
            return;
        }
        const BehaviourRegistry& reg = LevelBehaviours();
        for (size_t i = 0; i < j.size(); ++i) {
            std::string bptr = ptr + "/" + std::to_string(i);
            const Json& b = j[i];
            // A bad entry is skipped and the next one still read. The indexes in the pointers
            // count the entries of the file, skipped ones included.
            if (!b.is_object() || !b.contains("type")) {
                Error(bptr, &obj, "a behaviour is an object with a \"type\", got " + Describe(b));
                continue;
            }
            auto type = String(b["type"], bptr + "/type", &obj);
            if (!type) continue;
            const BehaviourSpec* desc = reg.Find(*type);
            if (!desc) {
                Error(
                    bptr + "/type", &obj,
                    fmt::format("unknown behaviour \"{}\" (known: {})", *type, Join(reg.Names())));
                continue;
            }
            BehaviourDef def;
            // Points at the registry's entry and does not copy it, so the entry must stay in place
            // for as long as the level definition is used. The same holds for the desc of each
            // setting.
            def.desc = desc;
            def.pointer = bptr;
            for (auto& [key, value] : b.items()) {
                // "type" has been read above and "comment" is free text; other keys must be
                // settings this behaviour declares.
                if (key == "type" || key == "comment") continue;
                std::string sptr = bptr + "/" + PointerKey(key);
                const SettingSpec* s = desc->Find(key);
                if (!s) {
                    std::vector<std::string> names;
                    for (auto& x : desc->settings) names.push_back(x.name);
                    Error(
                        sptr, &obj,
                        fmt::format("unknown setting \"{}\" of {} (settings: {})", key, desc->name,
                                    names.empty() ? std::string("none") : Join(names)));
                    continue;
                }
                // Settings the file leaves out are not recorded here, and a refused value has been
                // reported by SettingOf already.
                if (auto v = SettingOf(*s, value, sptr, obj)) def.settings.push_back(std::move(*v));
            }
            obj.behaviours.push_back(std::move(def));
        }
    }

    std::optional<SettingDef> SettingOf(const SettingSpec& s, const Json& v, const std::string& ptr,
                                        ObjectDef& obj) {
        SettingDef d;
        d.desc = &s;
        d.pointer = ptr;
        // Reports a value of the wrong type by the setting's name and type. The cases test the
        // type first to get this message, and leave range and length errors to the plain readers,
        // so a mistake is reported once.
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
                if (!v.is_number_integer()) return wrong();
                auto i = Integer(v, ptr, &obj);
                if (!i) return std::nullopt;
                d.value = *i;
                break;
            }
            case SettingType::Float: {
                // Whole numbers are welcome here: 3 is stored as 3.0. The Int case does not accept
                // 3.0 in return.
                if (!v.is_number()) return wrong();
                auto f = Number(v, ptr, &obj);
                if (!f) return std::nullopt;
                d.value = *f;
                break;
            }
            case SettingType::Vec2: {
                // Checks just that it is an array; V2 reports a wrong length or a bad element.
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
                          fmt::format("{} cannot be \"{}\" (one of: {})", s.name,
                                      v.get<std::string>(), Join(s.enumNames)));
                    return std::nullopt;
                }
                // Stored as the position in the list: with the names "Left" and "Right", "Right"
                // is 1. The order of enumNames must therefore match the values of the enum it
                // stands for.
                d.value = static_cast<int>(it - s.enumNames.begin());
                break;
            }
            case SettingType::Reference:
                // An explicit null means no object and leaves refPath empty, so there is nothing
                // to look up. An empty string is refused below, which keeps the two apart.
                if (v.is_null()) {
                    d.value = static_cast<GameObject*>(nullptr);
                    break;
                }
                if (!v.is_string() || v.get<std::string>().empty()) return wrong();
                // Just the path is kept for now, as the object may stand further down in the file.
                // ResolveReferences handles it after the whole tree is read.
                d.refPath = v.get<std::string>();
                d.value = static_cast<GameObject*>(nullptr);
                break;
        }
        return d;
    }

    const LevelSetting* setting = &MeadowSetting();  // set before the objects are read

  private:
    std::string file_;
    // The caller's list, shared with the errors ParseLevel adds itself; it must outlive the
    // parser.
    std::vector<LevelError>& errors_;
    int objects_ = 0;
};

std::string LineColumn(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return fmt::format("line {}, column {}", line, col);
}

// A key written twice in one object: nlohmann keeps the last and says nothing, so a second
// "position" would move an object with no error. The text is valid JSON (parsed already).
struct DuplicateKey {
    size_t at = 0, firstAt = 0;  // byte offsets of the second and the first
    std::string key;
};

// Scans the text once with a stack of open braces and brackets, and stops after `max` finds. In
// {"a":1,"b":2,"a":3} the second "a" is found at byte 13 with its first at byte 1.
std::vector<DuplicateKey> DuplicateKeys(const std::string& text, size_t max) {
    // One open object or array. In an object expectKey is true after "{" and after a comma and
    // goes false once the key is read, which tells keys from string values. For an array both
    // flags stay false, so its strings are never taken for keys.
    struct Frame {
        bool object = false;
        bool expectKey = false;
        std::map<std::string, size_t, std::less<>> keys;
    };
    std::vector<Frame> stack;
    std::vector<DuplicateKey> out;
    for (size_t i = 0; i < text.size() && out.size() < max; ++i) {
        const char c = text[i];
        if (c == '"') {
            const size_t start = i;
            // Runs to the closing quote; a backslash skips the character after it, so an escaped
            // quote does not end the string. Brackets and commas inside strings are passed over
            // here and never reach the stack.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (stack.empty() || !stack.back().object || !stack.back().expectKey) continue;
            stack.back().expectKey = false;
            std::string_view raw(text.data() + start, std::min(i, text.size() - 1) - start + 1);
            std::string key;
            if (raw.find('\\') == std::string_view::npos) {
                key = raw.substr(1, raw.size() - 2);
            } else {
                Json decoded = Json::parse(raw, nullptr, false);
                key = decoded.is_string() ? decoded.get<std::string>() : std::string(raw);
            }
            // emplace leaves an existing entry alone, so a third copy is also reported against the
            // first. The name is taken from the map, since `key` may have been moved from.
            auto [it, fresh] = stack.back().keys.emplace(std::move(key), start);
            if (!fresh) out.push_back({start, it->second, it->first});
        } else if (c == '{' || c == '[') {
            stack.push_back({c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !stack.empty()) {
            stack.pop_back();
        } else if (c == ',' && !stack.empty() && stack.back().object) {
            stack.back().expectKey = true;
        }
    }
    return out;
}

// Rigid bodies the physics moves (not kinematic), the level's own and its children's.
void MovingBodies(const ObjectDef& d, std::vector<const ObjectDef*>& out) {
    // The parent goes before its children and these in order, so the list follows the file. It
    // holds pointers into the tree, which must not be changed while they are in use.
    if (d.body && !d.body->kinematic) out.push_back(&d);
    for (const ObjectDef& c : d.children) MovingBodies(c, out);
}

}  // namespace

// ---------------------------------------------------------------- entry points

size_t DropUnusedLevelMeshes() {
    // A use count of 1 means the cache alone holds the mesh. One that a level definition still
    // uses has more owners and stays; a dropped mesh is simply built again when next asked for.
    // The result adds the setting and prop models dropped with them.
    size_t n =
        std::erase_if(ShapeMeshes(), [](const auto& kv) { return kv.second.use_count() <= 1; });
    return n + models::DropUnusedSettingModels() + models::DropUnusedPropModels();
}

std::shared_ptr<const LevelDef> ParseLevel(const std::string& text, const std::string& file,
                                           std::vector<LevelError>& errors) {
    // Comes first because later steps recurse into the nesting, as Describe does when it dumps a
    // value.
    if (size_t at = JsonTooDeepAt(text, kMaxJsonDepth); at != std::string::npos) {
        errors.push_back({file, LineColumn(text, at),
                          fmt::format("bad JSON: nests deeper than {} levels", kMaxJsonDepth)});
        return nullptr;
    }
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // Drop nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 2: ".
        if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
        // nlohmann counts bytes from 1 and uses 0 for no position, while LineColumn wants an
        // offset from 0.
        errors.push_back({file, LineColumn(text, e.byte == 0 ? 0 : e.byte - 1),
                          "bad JSON: " + Excerpt(what, 200)});
        return nullptr;
    } catch (const std::exception& e) {
        // Reached by failures that are no syntax errors, such as a number too large for a double
        // (1e400). These carry no byte position, so the place stays empty.
        errors.push_back({file, "", "bad JSON: " + Excerpt(e.what(), 200)});
        return nullptr;
    }
    // The list may already hold errors of other files, so success is judged by whether it has
    // grown since here.
    size_t before = errors.size();
    constexpr size_t kMaxDuplicatesReported = 20;
    for (const DuplicateKey& d : DuplicateKeys(text, kMaxDuplicatesReported)) {
        std::string first = LineColumn(text, d.firstAt);
        errors.push_back({file, LineColumn(text, d.at),
                          ClipQuotes(fmt::format("duplicate key \"{}\" (first on {}): a key is "
                                                 "written once in an object",
                                                 d.key, first.substr(0, first.find(','))))});
    }
    Parser p(file, errors);
    auto level = std::make_shared<LevelDef>();
    level->file = file;
    ObjectDef& root = level->root;
    // The file name without its extension, "Level 3" for example, serves until a "name" key
    // replaces it.
    root.name = fs::path(file).stem().string();
    // Returns at once, since what follows looks up keys and needs an object.
    if (!doc.is_object()) {
        p.Error("", nullptr, "a level is a JSON object with \"objects\", got " + Describe(doc));
        return nullptr;
    }
    p.UnknownKeys(doc, "", nullptr, {"name", "setting", "objects"}, "a level");
    if (doc.contains("name"))
        if (auto s = p.String(doc["name"], "/name", nullptr)) root.name = *s;
    if (doc.contains("setting")) {
        if (auto s = p.String(doc["setting"], "/setting", nullptr)) {
            if (const LevelSetting* found = FindLevelSetting(*s)) {
                level->setting = found;
            } else {
                std::vector<std::string> names;
                for (auto& n : LevelSettings()) names.emplace_back(n.name);
                p.Error("/setting", nullptr,
                        fmt::format("unknown setting \"{}\" (known: {})", *s, Join(names)));
            }
        }
    }
    // Must come before the objects are read: ModelParts takes the water colours from it and
    // ObjectOf its models. After an unknown setting name the level's default is used, so the
    // objects can still be checked.
    p.setting = level->setting;
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
        // Does not return, so the remaining steps run on a root without children and the function
        // ends at the error count.
        p.Error("/objects", nullptr, "a level needs a list of \"objects\"");
    } else {
        const Json& objs = doc["objects"];
        for (size_t i = 0; i < objs.size(); ++i) {
            root.children.emplace_back();
            p.ObjectOf(objs[i], "/objects/" + std::to_string(i), root.children.back(), "");
        }
    }
    // Every body the physics moves costs each step, awake or settling: a level carries a few.
    std::vector<const ObjectDef*> moving;
    MovingBodies(root, moving);
    if (moving.size() > kMaxMovingBodies) {
        // Index 64 is the 65th body, the first one too many. With 70 bodies the one error points
        // there, while its text gives the full number.
        const ObjectDef& past = *moving[kMaxMovingBodies];
        p.Error(past.pointer, &past,
                fmt::format("the level has {} moving rigid bodies, more than {}; make the others "
                            "fixed (no \"rigidbody\") or kinematic",
                            moving.size(), kMaxMovingBodies));
    }
    // Needs the complete tree, as a reference may name an object that is read later.
    ResolveReferences(root, [&](const std::string& pointer, const ObjectDef* at,
                                const std::string& message) { p.Error(pointer, at, message); });
    // One error is enough to refuse the level, so a definition handed out has passed the checks
    // above, and FindOpening sees just such trees.
    if (errors.size() != before) return nullptr;
    level->opening = FindOpening(root);
    return level;
}

std::shared_ptr<const LevelDef> ParseLevelFile(const fs::path& file,
                                               std::vector<LevelError>& errors) {
    std::error_code ec;
    // The overload with an error code does not throw; a missing file and a folder both end here.
    if (!fs::is_regular_file(file, ec)) {
        errors.push_back({file.string(), "", "no such level file"});
        return nullptr;
    }
    constexpr uintmax_t kMaxBytes = 4u << 20;
    // Checked before reading, so a huge file is never loaded into memory. The limit is 4,194,304
    // bytes, and a file of exactly that size is read.
    if (auto size = fs::file_size(file, ec); ec || size > kMaxBytes) {
        errors.push_back(
            {file.string(), "",
             ec ? "cannot read its size: " + ec.message() : "larger than 4 MB; not a level"});
        return nullptr;
    }
    // Binary mode keeps line ends as they are, so byte offsets match the file on platforms that
    // would translate them.
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    // Catches a file that could not be opened. An empty one gets past this and is refused by
    // ParseLevel as bad JSON.
    if (!in && !in.eof()) {
        errors.push_back({file.string(), "", "cannot be read"});
        return nullptr;
    }
    return ParseLevel(buf.str(), file.string(), errors);
}

}  // namespace wm
