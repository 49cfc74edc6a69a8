#include "engine/core/Engine.h"
#include "engine/platform/FollowCamera.h"
#include "game/content/SceneParts.h"
#include "game/core/GameManager.h"

namespace wm {

void BuildWorld(Scene& scene) {
    auto& camera = scene.CreateGameObject("Main Camera");
    auto& follow = camera.AddComponent<FollowCamera>();
    auto& cm = scene.CreateGameObject("CameraManager").AddComponent<CameraManager>();
    cm._V_Camera = &follow;
}

}  // namespace wm
