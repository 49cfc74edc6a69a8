// The game's one scene, built in code: managers, camera, the interface's screens and the
// skin templates. The level itself is placed by the game flow controller.
#pragma once

namespace wm {

class Engine;
class Scene;

inline constexpr const char* kMainSceneName = "Main";

// Registers the scene builder and the resource folders with the engine.
void RegisterGameContent(Engine& engine);
void BuildMainScene(Scene& scene);

}  // namespace wm
