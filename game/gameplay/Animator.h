// The animal model's animation controller: a breathing idle, and the walk entered by the
// trigger "Walk". It poses the part objects of the model each frame from the model's
// definition (legs swing, body bobs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "game/gameplay/AnimalKind.h"

namespace wm {

// The local transform of one part of an animal model at one moment.
struct AnimalPartPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
};

// Poses every part of `kind`'s model, in the model's part order, `t` seconds into its walk (or
// its breathing idle). The scene installs the lookup over the animal models (game/models,
// InstallAnimalPoses) before a scene with animals runs.
using AnimalPoseLookup = void (*)(AnimalEnum kind, bool walking, float t,
                                  std::vector<AnimalPartPose>& out);

class Animator : public Behaviour {
  public:
    // Installed by the scene; while it is unset animals stand still (logged once).
    static inline AnimalPoseLookup Poses = nullptr;

    ::wm::AnimalEnum kind = ::wm::AnimalEnum::Cat;  // which model's poses to play
    // Part objects of the model, in the order of the model definition's parts.
    std::vector<Ref<Transform>> parts;

    // Enters the state the trigger names; "Walk" is the only one the models have.
    void SetTrigger(std::string_view name);
    bool walking() const { return walking_; }

    void Update() override;

  private:
    bool walking_ = false;
    float t_ = 0.f;
};

}  // namespace wm
