// The game-over screen: shown 2.5 s after a loss; reports the loss, asks for an interstitial
// and pops in a randomly chosen emoji. Its restart control is bound in the scene.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/graphics/Texture.h"

namespace wm {

class Image;

class GameOver : public Behaviour {
  public:
    static constexpr float kEmojiSeconds = 0.5f;  // game time of the emoji's pop-in

    Ref<Image> _Emoji;              // the emoji picture, set in the scene
    std::vector<Sprite> EmojiList;  // the pictures to choose from, set in the scene

    // Each time shown: report, interstitial, then a random emoji grows in from nothing.
    void OnEnable() override;
};

}  // namespace wm
