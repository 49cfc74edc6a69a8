/*
 * Adds nothing: BuildAimControls leaves the scene and the object unchanged.
 */
#include "engine/core/Engine.h"
#include "game/content/SceneParts.h"

namespace wm {

void BuildAimControls(Scene&, GameObject&) {}

}  // namespace wm
