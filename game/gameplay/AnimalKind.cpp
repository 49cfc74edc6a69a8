/*
 * Turns an animal kind into its name by using the enum's value as an index.
 */
#include "game/gameplay/AnimalKind.h"

#include <array>

namespace wm {
std::string_view Name(AnimalEnum a) {
    // The order must follow the enum, so that index 25 is Polar_Bear. A name left out would still
    // compile and leave an empty one at the end.
    static constexpr std::array<std::string_view, kAnimalKindCount> names{
        "Cat",      "Dog",        "Parrot",   "Rabbit",   "Tortoise", "Elephant",
        "Flamingo", "Gazelle",    "Hyena",    "Ostrich",  "Zebra",    "Crow",
        "Fox",      "Hog",        "Hornbill", "Owl",      "Wolf",     "Chick",
        "Cow",      "Donkey",     "Duck",     "Hen",      "Sheep",    "MuskOx",
        "Penguin",  "Polar_Bear", "Reindeer", "Sea_Lion", "Walrus"};
    int i = static_cast<int>(a);
    return i >= 0 && i < kAnimalKindCount ? names[static_cast<size_t>(i)] : "Unknown";
}
}  // namespace wm
