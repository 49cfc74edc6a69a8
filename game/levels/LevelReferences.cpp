// References: the settings of a parsed level that name another object resolved to it.
#include <fmt/format.h>

#include <string_view>

#include "game/levels/LevelDef.h"

namespace wm {

namespace leveldef {

namespace {

void LinkParents(ObjectDef& d) {
    for (auto& c : d.children) {
        c.parent = &d;
        LinkParents(c);
    }
}

// Follows "a/b" down from `from`; "." stays, ".." climbs. Null when a step fails, with
// `ambiguous` set when two siblings share the step's name.
const ObjectDef* Walk(const ObjectDef* from, std::string_view path, bool& ambiguous) {
    const ObjectDef* at = from;
    size_t start = 0;
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view step =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (step == "..") {
            at = at->parent;
        } else if (!step.empty() && step != ".") {
            const ObjectDef* next = nullptr;
            for (auto& c : at->children) {
                if (c.name != step) continue;
                if (next) {
                    ambiguous = true;
                    return nullptr;
                }
                next = &c;
            }
            at = next;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return at;
}

void ResolveAll(const ObjectDef& root, ObjectDef& obj, const ReportError& Error) {
    for (auto& b : obj.behaviours)
        for (auto& s : b.settings) {
            if (s.refPath.empty()) continue;
            bool ambiguous = false;
            const ObjectDef* t = nullptr;
            std::string_view p = s.refPath;
            if (p.front() == '/') {
                t = Walk(&root, p.substr(1), ambiguous);
            } else {
                t = Walk(&obj, p, ambiguous);
                // A plain name not found below the object is looked up from the level root.
                if (!t && !ambiguous && p.substr(0, 1) != ".") t = Walk(&root, p, ambiguous);
            }
            if (t) {
                s.target = t;
            } else {
                std::string here = obj.path.empty() ? "the level root" : "\"" + obj.path + "\"";
                Error(s.pointer, &obj,
                      ambiguous
                          ? fmt::format("{} \"{}\" is ambiguous: two objects on the way share "
                                        "a name",
                                        s.desc->name, s.refPath)
                          : fmt::format(
                                "{} \"{}\" names no object (looked below {}{})", s.desc->name,
                                s.refPath, here,
                                p.front() == '/' || p.front() == '.' ? "" : " and the level root"));
            }
        }
    for (auto& c : obj.children) ResolveAll(root, c, Error);
}

}  // namespace

void ResolveReferences(ObjectDef& root, const ReportError& report) {
    LinkParents(root);
    ResolveAll(root, root, report);
}

}  // namespace leveldef

}  // namespace wm
