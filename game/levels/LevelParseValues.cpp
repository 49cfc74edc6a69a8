// Parsing plain values: numbers, vectors, strings and colours checked as they are read, and
// keys a part of the file does not know.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "game/levels/LevelParser.h"
#include "game/models/Palette.h"

namespace wm::leveldef {

namespace {

// The names a level file may use for colours, which need not match the constants' own: "soil"
// stands for kTrackSoil. Renaming a key breaks the files that use it. Lookup is case-sensitive,
// and ColorOf lists these keys when a name is unknown.
const std::map<std::string, Color, std::less<>>& PaletteColors() {
    namespace p = models::palette;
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

}  // namespace

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (auto& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::string Describe(const Json& j) {
    // Strings of a parsed file are valid UTF-8, and nesting is bounded before parsing.
    return Excerpt(j.dump(), 40);
}

// Copies the message run by run, shortening only what stands between a pair of quotes. For
// `unknown "abc" x` the first round copies up to and including the quote at index 8, then abc,
// then the closing quote, and goes on from index 13.
std::string ClipQuotes(const std::string& message) {
    std::string out;
    size_t i = 0;
    while (i < message.size()) {
        size_t open = message.find('"', i);
        // With no opening quote `close` is npos as well, so the test below covers both a message
        // without further quotes and one whose last quote has no partner. The rest is then copied
        // as it is.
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
    // Comes last because the text outside quotes, an unpaired tail and a large number of quoted
    // runs are not limited by the loop.
    return Excerpt(out, 1000);
}

// Goes over the input once, so the '~' of an escape it has just written is not escaped again:
// "a/b~c" becomes "a~1b~0c".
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

// Records the problem and returns; it does not stop the parse, so callers must return or fall back
// themselves. The empty pointer, which means the whole document, is shown as "/". `at` may be
// null, and the object path is added only when there is one.
void Parser::Error(const std::string& pointer, const ObjectDef* at, const std::string& message) {
    std::string place = pointer.empty() ? "/" : pointer;
    if (at && !at->path.empty()) place += " [" + at->path + "]";
    errors_.push_back({file_, Excerpt(place, 200), ClipQuotes(message)});
}

bool Parser::CountObject(const std::string& ptr) {
    // Counts before comparing: objects 1 to 1000 pass, number 1001 is refused with the error, and
    // later ones are refused silently so the message appears once.
    if (++objects_ <= kMaxObjects) return true;
    if (objects_ == kMaxObjects + 1)
        Error(
            ptr, nullptr,
            fmt::format("the level has more than {} objects; the rest are not read", kMaxObjects));
    return false;
}

std::optional<float> Parser::Number(const Json& j, const std::string& ptr, const ObjectDef* at) {
    if (!j.is_number()) {
        Error(ptr, at, "expected a number, got " + Describe(j));
        return std::nullopt;
    }
    // Checked as a double, before narrowing, since a value like 1e300 does not fit a float. The
    // limit of 100000 either way holds for every number read through here, even one the caller
    // clamps: an alpha of 1000000 is an error, not 1.
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate) {
        Error(ptr, at, fmt::format("{} is out of range (at most {})", Describe(j), kMaxCoordinate));
        return std::nullopt;
    }
    return static_cast<float>(d);
}

// Tests the float that will be used, not the number as written: 1e-60 narrows to 0 and is refused.
// When Number has already failed, no second error is added.
std::optional<float> Parser::Positive(const Json& j, const std::string& ptr, const ObjectDef* at) {
    auto v = Number(j, ptr, at);
    if (v && *v <= 0.f) {
        Error(ptr, at, "must be greater than 0, got " + Describe(j));
        return std::nullopt;
    }
    return v;
}

std::optional<int> Parser::Integer(const Json& j, const std::string& ptr, const ObjectDef* at) {
    // Goes by how the number is written: 3 is accepted, 3.0 is a floating-point value and is not.
    if (!j.is_number_integer()) {
        Error(ptr, at, "expected a whole number, got " + Describe(j));
        return std::nullopt;
    }
    // Large unsigned values need a test of their own. Read as int64_t, 18446744073709551615 would
    // turn into -1 and pass the range check.
    if (j.is_number_unsigned()
            ? j.get<uint64_t>() > 2147483647ull
            : (j.get<int64_t>() > 2147483647ll || j.get<int64_t>() < -2147483648ll)) {
        Error(ptr, at, Describe(j) + " does not fit in a 32-bit integer");
        return std::nullopt;
    }
    return static_cast<int>(j.get<int64_t>());
}

std::optional<bool> Parser::Bool(const Json& j, const std::string& ptr, const ObjectDef* at) {
    if (!j.is_boolean()) {
        Error(ptr, at, "expected true or false, got " + Describe(j));
        return std::nullopt;
    }
    return j.get<bool>();
}

std::optional<std::string> Parser::String(const Json& j, const std::string& ptr,
                                          const ObjectDef* at) {
    if (!j.is_string()) {
        Error(ptr, at, "expected a string, got " + Describe(j));
        return std::nullopt;
    }
    return j.get<std::string>();
}

// Defined in this file, so it is instantiated only for the sizes V2 and V3 use here; the error
// text knows just these two. The length must match exactly, and the first bad element discards the
// whole array without looking at the ones after it.
template <size_t N>
std::optional<std::array<float, N>> Parser::Array(const Json& j, const std::string& ptr,
                                                  const ObjectDef* at) {
    if (!j.is_array() || j.size() != N) {
        Error(ptr, at,
              fmt::format("expected {}, got {}", N == 2 ? "[x, y]" : "[x, y, z]", Describe(j)));
        return std::nullopt;
    }
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) {
        auto v = Number(j[i], ptr + "/" + std::to_string(i), at);
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

std::optional<Vec3> Parser::V3(const Json& j, const std::string& ptr, const ObjectDef* at) {
    auto a = Array<3>(j, ptr, at);
    if (!a) return std::nullopt;
    return Vec3{(*a)[0], (*a)[1], (*a)[2]};
}

// One extent of 0 or less refuses the whole vector, and the error points at the vector, not at the
// element.
std::optional<Vec3> Parser::PositiveV3(const Json& j, const std::string& ptr, const ObjectDef* at) {
    auto v = V3(j, ptr, at);
    if (v && (v->x <= 0 || v->y <= 0 || v->z <= 0)) {
        Error(ptr, at, "every extent must be greater than 0, got " + Describe(j));
        return std::nullopt;
    }
    return v;
}

std::optional<Vec2> Parser::V2(const Json& j, const std::string& ptr, const ObjectDef* at) {
    auto a = Array<2>(j, ptr, at);
    if (!a) return std::nullopt;
    return Vec2{(*a)[0], (*a)[1]};
}

std::optional<Color> Parser::ColorOf(const Json& j, const std::string& ptr, const ObjectDef* at) {
    auto s = String(j, ptr, at);
    if (!s) return std::nullopt;
    // The search starts at 1 to skip the '#'. With exactly six hex digits left, stoul can neither
    // throw nor exceed 0xFFFFFF: "#FF8000" gives 16744448. Short forms such as "#FFF" fall through
    // to the palette and are reported as unknown.
    if (s->size() == 7 && (*s)[0] == '#' &&
        s->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
        return Color::Hex(static_cast<uint32_t>(std::stoul(s->substr(1), nullptr, 16)));
    auto& pal = PaletteColors();
    if (auto it = pal.find(*s); it != pal.end()) return it->second;
    Error(
        ptr, at,
        fmt::format("unknown colour \"{}\" (a palette name: {}; or \"#RRGGBB\")", *s, KeysOf(pal)));
    return std::nullopt;
}

// Adds one error per unknown key and changes nothing else, so the caller goes on reading the keys
// it knows. `j` must be an object; the callers in LevelParseParts.cpp check that first.
void Parser::UnknownKeys(const Json& j, const std::string& ptr, const ObjectDef* at,
                         std::initializer_list<std::string_view> known, std::string_view what) {
    for (auto& [key, value] : j.items()) {
        // A "comment" is allowed in every part checked here, without being listed in `known`.
        if (key == "comment") continue;
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::string list;
            for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            // The key is escaped for the pointer, where "a/b" would otherwise read as two steps,
            // but the message shows it as written.
            Error(ptr + "/" + PointerKey(key), at,
                  fmt::format("unknown key \"{}\" of {} (known: {})", key, what, list));
        }
    }
}

}  // namespace wm::leveldef
