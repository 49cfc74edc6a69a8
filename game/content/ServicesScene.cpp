#include "engine/core/Engine.h"
#include "game/content/SceneParts.h"
#include "game/screens/SoundManager.h"

namespace wm {

void BuildServiceObjects(Scene& scene) {
    scene.CreateGameObject("SoundManager").AddComponent<SoundManager>();
}

}  // namespace wm
