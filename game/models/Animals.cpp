/*
 * Turns an animal kind number into its model, its animation data or its display name. One table
 * pairs each name with a build function, and the row number is the kind. The model and animation
 * calls share a cache that builds an entry on its first request and keeps it for the rest of the
 * run, while names come straight from the table. These lookups pass the number through the same
 * range check first.
 */
#include "game/models/Animals.h"

#include <array>
#include <optional>

#include "engine/core/Log.h"
#include "game/models/AnimalRig.h"

namespace wm::models {

namespace {

using namespace animals;

struct Kind {
    const char* name;
    Entry (*build)();
};

// Same order as the animal enumeration: index = kind value.
constexpr std::array<Kind, 29> kKinds = {{
    {"Cat", Cat},           {"Dog", Dog},
    {"Parrot", Parrot},     {"Rabbit", Rabbit},
    {"Tortoise", Tortoise}, {"Elephant", Elephant},
    {"Flamingo", Flamingo}, {"Gazelle", Gazelle},
    {"Hyena", Hyena},       {"Ostrich", Ostrich},
    {"Zebra", Zebra},       {"Crow", Crow},
    {"Fox", Fox},           {"Hog", Hog},
    {"Hornbill", Hornbill}, {"Owl", Owl},
    {"Wolf", Wolf},         {"Chick", Chick},
    {"Cow", Cow},           {"Donkey", Donkey},
    {"Duck", Duck},         {"Hen", Hen},
    {"Sheep", Sheep},       {"Musk Ox", MuskOx},
    {"Penguin", Penguin},   {"Polar Bear", PolarBear},
    {"Reindeer", Reindeer}, {"Sea Lion", SeaLion},
    {"Walrus", Walrus},
}};

// Negative kinds and kinds of 29 or more fall back to row 0, so the result can index the table
// directly.
int CheckKind(int kind) {
    if (kind >= 0 && kind < static_cast<int>(kKinds.size())) return kind;
    Debug::LogErrorf("Animal kind {} out of range 0..{}; using 0", kind, kKinds.size() - 1);
    return 0;
}

const Entry& Get(int kind) {
    static std::array<std::optional<Entry>, 29> cache;  // main thread only
    auto k = static_cast<size_t>(CheckKind(kind));
    if (!cache[k]) cache[k] = kKinds[k].build();
    return *cache[k];
}

}  // namespace

int AnimalKindCount() { return static_cast<int>(kKinds.size()); }
ModelDef Animal(int kind) { return Get(kind).model; }
AnimalAnimation AnimalAnim(int kind) { return Get(kind).anim; }
const char* AnimalName(int kind) { return kKinds[static_cast<size_t>(CheckKind(kind))].name; }

}  // namespace wm::models
