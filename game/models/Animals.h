// Animal skin models, one per kind of the animal enumeration (index 0 Cat .. 28 Walrus), and
// their walk/breathe animation data. Each model stands on y = 0, faces +z and is about 1 m
// tall. Parts: "Root" pivot (move and turn this), "Body" (bobs), "Torso" (breathes), "Head",
// one pivot per leg at the hip ("Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"; birds "Leg_L",
// "Leg_R"), and "Tail" / "Wing_L" / "Wing_R" where the kind has them.
#pragma once

#include "game/models/Model.h"

namespace wm::models {

int AnimalKindCount();  // 29

// Built once and cached; copies share meshes. An out-of-range kind is logged and gives kind 0.
ModelDef Animal(int kind);
// Which parts swing, bob and breathe for PoseAnimal; indices refer to Animal(kind).
AnimalAnimation AnimalAnim(int kind);
// Display name, e.g. "Polar Bear", "Musk Ox".
const char* AnimalName(int kind);

}  // namespace wm::models
