// Parsing: a level's JSON read into the checked definitions (LevelDef.h), every value checked
// on the way (the parser's parts: LevelParser.h); the references are resolved by
// LevelReferences.cpp, the objects built by LevelBuild.cpp.
#include <fmt/format.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelParser.h"
#include "game/models/Props.h"
#include "game/models/SettingProps.h"

namespace wm {

namespace fs = std::filesystem;

// An empty `place` goes together with its separator, so a missing file reads "FILE: message" and
// not "FILE: : message".
std::string LevelError::Text() const {
    return place.empty() ? fmt::format("{}: {}", file, message)
                         : fmt::format("{}: {}: {}", file, place, message);
}

namespace {

using namespace leveldef;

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

// One pass over the raw text with a stack of the open objects and lists, since the parsed Json no
// longer holds the repeats. It leans on the text having parsed: brackets match and strings are
// closed. Stops once `max` repeats are found.
std::vector<DuplicateKey> DuplicateKeys(const std::string& text, size_t max) {
    struct Frame {
        bool object = false;
        // True right after "{" or after a "," directly in an object: the next string is then a
        // key. Any later string up to the next comma is a value and is passed over.
        bool expectKey = false;
        std::map<std::string, size_t, std::less<>> keys;
    };
    std::vector<Frame> stack;
    std::vector<DuplicateKey> out;
    for (size_t i = 0; i < text.size() && out.size() < max; ++i) {
        const char c = text[i];
        if (c == '"') {
            const size_t start = i;
            // Strings are skipped whole, so brackets and commas inside them never touch the stack.
            // A backslash takes the next character with it, which keeps \" from ending the string.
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
            // emplace leaves an existing entry alone, so a key written three times gives two
            // reports, both pointing back to the first.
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
    if (d.body && !d.body->kinematic) out.push_back(&d);
    for (const ObjectDef& c : d.children) MovingBodies(c, out);
}

}  // namespace

size_t DropUnusedLevelMeshes() {
    // A count of 1 is the cache's own pointer; a mesh still in use by a level or an object has
    // more and stays.
    size_t n =
        std::erase_if(ShapeMeshes(), [](const auto& kv) { return kv.second.use_count() <= 1; });
    return n + models::DropUnusedSettingModels() + models::DropUnusedPropModels();
}

std::shared_ptr<const LevelDef> ParseLevel(const std::string& text, const std::string& file,
                                           std::vector<LevelError>& errors) {
    // Looks at the raw text before any Json tree exists, so text that nests too deep is refused
    // without being parsed.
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
        errors.push_back({file, LineColumn(text, e.byte == 0 ? 0 : e.byte - 1),
                          "bad JSON: " + Excerpt(what, 200)});
        // Errors other than syntax land here, such as a number too large for a double. They carry
        // no byte position, so the place stays empty.
        return nullptr;
    } catch (const std::exception& e) {
        errors.push_back({file, "", "bad JSON: " + Excerpt(e.what(), 200)});
        return nullptr;
    }
    // The caller's list may already hold errors of other files; only what is added from here on
    // decides whether this level is refused.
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
    // The fallback name, "Level 3" for "Level 3.json". It stands when "name" is absent or refused.
    root.name = fs::path(file).stem().string();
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
    // Has to be set before the first object is read: ModelOf looks models up in this setting and
    // ModelParts takes its water colours. An unknown setting leaves the default in place, so the
    // objects are still checked and their errors reported too.
    p.setting = level->setting;
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
        p.Error("/objects", nullptr, "a level needs a list of \"objects\"");
    } else {
        const Json& objs = doc["objects"];
        for (size_t i = 0; i < objs.size(); ++i) {
            // Each object is filled in place at the end of the list. Growing the list can move the
            // earlier ones, so no pointer to an object may be kept until the whole tree is read.
            // The empty parent path keeps the root's name out of the paths.
            root.children.emplace_back();
            p.ObjectOf(objs[i], "/objects/" + std::to_string(i), root.children.back(), "");
        }
    }
    // Every body the physics moves costs each step, awake or settling: a level carries a few.
    std::vector<const ObjectDef*> moving;
    MovingBodies(root, moving);
    if (moving.size() > kMaxMovingBodies) {
        // MovingBodies lists parents before children and siblings in order, so with a limit of N
        // the entry at index N is the first one too many.
        const ObjectDef& past = *moving[kMaxMovingBodies];
        p.Error(past.pointer, &past,
                fmt::format("the level has {} moving rigid bodies, more than {}; make the others "
                            "fixed (no \"rigidbody\") or kinematic",
                            moving.size(), kMaxMovingBodies));
    }
    // Stores pointers between objects, so it comes after the last change to the tree, which must
    // not be copied or moved afterwards. It also runs when there are errors already, to report bad
    // references in the same go.
    ResolveReferences(root, [&](const std::string& pointer, const ObjectDef* at,
                                const std::string& message) { p.Error(pointer, at, message); });
    if (errors.size() != before) return nullptr;
    // FindOpening follows parents and reference targets, so it gets only a tree that resolved
    // without errors.
    level->opening = FindOpening(root);
    return level;
}

std::shared_ptr<const LevelDef> ParseLevelFile(const fs::path& file,
                                               std::vector<LevelError>& errors) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        errors.push_back({file.string(), "", "no such level file"});
        return nullptr;
    }
    // 4u << 20 is 4194304 bytes; a file of exactly that size still passes. The size is asked
    // before reading, so a huge file is never loaded.
    constexpr uintmax_t kMaxBytes = 4u << 20;
    if (auto size = fs::file_size(file, ec); ec || size > kMaxBytes) {
        errors.push_back(
            {file.string(), "",
             ec ? "cannot read its size: " + ec.message() : "larger than 4 MB; not a level"});
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    // Catches a file that could not be opened. An empty one gets past this and ends as bad JSON in
    // ParseLevel.
    if (!in && !in.eof()) {
        errors.push_back({file.string(), "", "cannot be read"});
        return nullptr;
    }
    return ParseLevel(buf.str(), file.string(), errors);
}

}  // namespace wm
