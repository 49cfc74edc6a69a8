// The components at the root of skin templates: Ball on every ball skin, Animal on every
// animal skin. They only hold references set in the template.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/gameplay/AnimalKind.h"

namespace wm {

class Collider;
class MeshRenderer;
class AudioSource;
class Animator;

class Ball : public Behaviour {
  public:
    Ref<GameObject> Partical;      // burst effect, inactive until the ball bursts
    Ref<MeshRenderer> Renderer;    // the visible ball
    Ref<::wm::Collider> Collider;  // the skin's collider
};

class Animal : public Behaviour {
  public:
    ::wm::AnimalEnum AnimalEnum = ::wm::AnimalEnum::Cat;
    Ref<GameObject> Partical;      // hit effect, inactive in the template
    Ref<::wm::Collider> Collider;  // the tagged collider one level below the model
    Ref<::wm::AudioSource> AudioSource;
    Ref<::wm::Animator> Animator;
};

}  // namespace wm
