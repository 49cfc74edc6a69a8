// Behaviours that level files may create by name, with their typed public settings. The
// loader reads a setting's JSON value into a SettingValue of the setting's type and hands it
// to the setting's setter; references arrive as the level object they name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace wm {

enum class SettingType { Bool, Int, Float, Vec2, Vec3, String, Enum, Reference };
// "bool", "int", "float", "[x, y]", "[x, y, z]", "string", "name", "path".
std::string_view SettingTypeName(SettingType t);

// A setting's value as read from a level: the alternative matches the setting's type
// (Enum: the value's index in the setting's names; Reference: the named level object).
using SettingValue = std::variant<bool, int, float, Vec2, Vec3, std::string, GameObject*>;

struct SettingSpec {
    std::string name;
    SettingType type = SettingType::Bool;
    std::string targetName;              // Reference: what it must name ("Transform", "Collider")
    std::vector<std::string> enumNames;  // Enum: the accepted names, in value order
    // Stores the value on the behaviour; returns an error text (empty on success), e.g. when
    // the referenced object lacks the component the setting needs.
    std::function<std::string(Behaviour&, const SettingValue&)> apply;
};

struct BehaviourSpec {
    std::string name;
    // Adds the behaviour to `go` (inside the loader's construction scope: no Awake yet).
    std::function<Behaviour&(GameObject&)> create;
    std::vector<SettingSpec> settings;  // in registration order
    const SettingSpec* Find(std::string_view setting) const;
};

class BehaviourRegistry {
  public:
    // Typed registration: Add<Rotation>("Rotation").Setting("_Speed", &Rotation::_Speed).
    template <class T>
    class Entry {
      public:
        // A public field of T (or of a base of T). Its C++ type picks the setting type:
        // bool, int, float, Vec2, Vec3, std::string, Ref<GameObject>, Ref<Transform>, or
        // Ref<C> for a component C that the referenced object must carry.
        template <class M, class C>
        Entry& Setting(std::string name, M C::*member);
        // An enumeration field given by name; `names` lists the values 0, 1, 2...
        template <class E, class C>
        Entry& EnumSetting(std::string name, E C::*member, std::vector<std::string> names);

      private:
        friend class BehaviourRegistry;
        explicit Entry(BehaviourSpec& desc) : spec_(desc) {}
        BehaviourSpec& spec_;
    };

    template <class T>
    Entry<T> Add(std::string name) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        auto desc = std::make_unique<BehaviourSpec>();
        desc->name = name;
        desc->create = [](GameObject& go) -> Behaviour& { return go.AddComponent<T>(); };
        BehaviourSpec& ref = *desc;
        descs_[std::move(name)] = std::move(desc);
        return Entry<T>(ref);
    }

    // Null when no behaviour has that name.
    const BehaviourSpec* Find(std::string_view name) const;
    std::vector<std::string> Names() const;  // sorted

  private:
    std::map<std::string, std::unique_ptr<BehaviourSpec>, std::less<>> descs_;
};

// The game's behaviours for level files, registered once (LevelBehaviours.cpp).
const BehaviourRegistry& LevelBehaviours();

// ---- template bodies ----

namespace registry_detail {

template <class M>
struct RefTarget : std::false_type {};
template <class U>
struct RefTarget<Ref<U>> : std::true_type {
    using type = U;
};

// Printable name of a reference target, for errors ("Collider", "AudioSource"...).
std::string TargetName(const std::type_info& t);

template <class U>
std::string AssignRef(Ref<U>& field, GameObject* target) {
    if (!target) {
        field = nullptr;
        return {};
    }
    if constexpr (std::is_same_v<U, GameObject>) {
        field = target;
    } else if constexpr (std::is_same_v<U, Transform>) {
        field = &target->transform();
    } else {
        U* c = target->GetComponent<U>();
        if (!c) return "'" + target->name() + "' has no " + TargetName(typeid(U));
        field = c;
    }
    return {};
}

}  // namespace registry_detail

template <class T>
template <class M, class C>
auto BehaviourRegistry::Entry<T>::Setting(std::string name, M C::*member) -> Entry& {
    static_assert(std::is_base_of_v<C, T>, "the field must belong to the behaviour or a base");
    SettingSpec s;
    s.name = std::move(name);
    auto self = [](Behaviour& b) -> T& { return static_cast<T&>(b); };
    if constexpr (std::is_same_v<M, bool>) {
        s.type = SettingType::Bool;
    } else if constexpr (std::is_same_v<M, int>) {
        s.type = SettingType::Int;
    } else if constexpr (std::is_same_v<M, float>) {
        s.type = SettingType::Float;
    } else if constexpr (std::is_same_v<M, Vec2>) {
        s.type = SettingType::Vec2;
    } else if constexpr (std::is_same_v<M, Vec3>) {
        s.type = SettingType::Vec3;
    } else if constexpr (std::is_same_v<M, std::string>) {
        s.type = SettingType::String;
    } else if constexpr (registry_detail::RefTarget<M>::value) {
        s.type = SettingType::Reference;
        s.targetName =
            registry_detail::TargetName(typeid(typename registry_detail::RefTarget<M>::type));
    } else {
        static_assert(sizeof(M) == 0, "no level setting type for this field");
    }
    s.apply = [member, self](Behaviour& b, const SettingValue& v) -> std::string {
        T& t = self(b);
        if constexpr (registry_detail::RefTarget<M>::value) {
            return registry_detail::AssignRef(t.*member, std::get<GameObject*>(v));
        } else {
            t.*member = std::get<M>(v);
            return {};
        }
    };
    spec_.settings.push_back(std::move(s));
    return *this;
}

template <class T>
template <class E, class C>
auto BehaviourRegistry::Entry<T>::EnumSetting(std::string name, E C::*member,
                                              std::vector<std::string> names) -> Entry& {
    static_assert(std::is_base_of_v<C, T>);
    static_assert(std::is_enum_v<E>);
    SettingSpec s;
    s.name = std::move(name);
    s.type = SettingType::Enum;
    s.enumNames = std::move(names);
    s.apply = [member](Behaviour& b, const SettingValue& v) -> std::string {
        static_cast<T&>(b).*member = static_cast<E>(std::get<int>(v));
        return {};
    };
    spec_.settings.push_back(std::move(s));
    return *this;
}

}  // namespace wm
