// The components at the root of skin templates: Ball on every ball skin, Animal on every
// animal skin. They only hold references set in the template.
#pragma once

#include <vector>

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
    // Other visible parts (glow facets, a planet's ring) that blink and burst with Renderer.
    std::vector<Ref<MeshRenderer>> Details;

    // Shows or hides Renderer and every detail.
    void SetVisible(bool visible);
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
