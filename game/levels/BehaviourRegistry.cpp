/*
 * Looks up behaviours and their settings by name, giving null for an unknown one, and turns C++
 * type names into the short ones used in error texts. The pointers it returns lead into the
 * registry's own specs, so they last no longer than the registry, and adding a behaviour under the
 * same name again frees the old spec.
 */
#include "game/levels/BehaviourRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace wm {

std::string_view SettingTypeName(SettingType t) {
    switch (t) {
        case SettingType::Bool:
            return "bool";
        case SettingType::Int:
            return "int";
        case SettingType::Float:
            return "float";
        case SettingType::Vec2:
            return "[x, y]";
        case SettingType::Vec3:
            return "[x, y, z]";
        case SettingType::String:
            return "string";
        case SettingType::Enum:
            return "name";
        case SettingType::Reference:
            return "path";
    }
    return "?";
}

const SettingSpec* BehaviourSpec::Find(std::string_view setting) const {
    for (auto& s : settings)
        if (s.name == setting) return &s;
    return nullptr;
}

const BehaviourSpec* BehaviourRegistry::Find(std::string_view name) const {
    auto it = descs_.find(name);
    return it == descs_.end() ? nullptr : it->second.get();
}

std::vector<std::string> BehaviourRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, desc] : descs_) out.push_back(name);
    return out;
}

namespace registry_detail {

std::string TargetName(const std::type_info& t) {
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so the pointer's deleter has to be free.
    std::unique_ptr<char, void (*)(void*)> d(
        abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && d ? d.get() : t.name();
    // Cuts a leading namespace alone: wm::Collider becomes Collider.
    if (name.rfind("wm::", 0) == 0) name.erase(0, 4);
    return name;
}

}  // namespace registry_detail

}  // namespace wm
