// The animal kinds. Values are stored in the animal templates and never change meaning.
#pragma once

#include <string_view>

namespace wm {

enum class AnimalEnum : int {
    Cat = 0,
    Dog = 1,
    Parrot = 2,
    Rabbit = 3,
    Tortoise = 4,
    Elephant = 5,
    Flamingo = 6,
    Gazelle = 7,
    Hyena = 8,
    Ostrich = 9,
    Zebra = 10,
    Crow = 11,
    Fox = 12,
    Hog = 13,
    Hornbill = 14,
    Owl = 15,
    Wolf = 16,
    Chick = 17,
    Cow = 18,
    Donkey = 19,
    Duck = 20,
    Hen = 21,
    Sheep = 22,
    MuskOx = 23,
    Penguin = 24,
    Polar_Bear = 25,
    Reindeer = 26,
    Sea_Lion = 27,
    Walrus = 28,
};
inline constexpr int kAnimalKindCount = 29;
std::string_view Name(AnimalEnum a);

}  // namespace wm
