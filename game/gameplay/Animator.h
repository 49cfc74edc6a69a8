// The animal model's animation controller: a breathing idle, and the walk entered by the
// trigger "Walk". It poses the part objects of the model each frame from the model's
// definition (legs swing, body bobs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/gameplay/AnimalKind.h"

namespace wm {

class Animator : public Behaviour {
  public:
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
