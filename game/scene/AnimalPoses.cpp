// The animal pose lookup the animators ask (gameplay cannot include the models above it).
#include <array>
#include <memory>

#include "game/gameplay/Animator.h"
#include "game/models/Animals.h"
#include "game/scene/SceneParts.h"

namespace wm {

namespace {
struct KindAnimation {
    models::ModelDef model;
    models::AnimalAnimation anim;
};

// Built on first use per kind; main thread only, like every behaviour.
const KindAnimation& AnimationOf(AnimalEnum kind) {
    static std::array<std::unique_ptr<KindAnimation>, kAnimalKindCount> cache;
    int k = static_cast<int>(kind);
    if (k < 0 || k >= kAnimalKindCount) k = 0;
    auto& slot = cache[static_cast<size_t>(k)];
    if (!slot)
        slot = std::make_unique<KindAnimation>(
            KindAnimation{models::Animal(k), models::AnimalAnim(k)});
    return *slot;
}

void PoseOf(AnimalEnum kind, bool walking, float t, std::vector<AnimalPartPose>& out) {
    const KindAnimation& ka = AnimationOf(kind);
    static thread_local std::vector<models::PartPose> pose;
    models::PoseAnimal(ka.model, ka.anim, walking, t, pose);
    out.resize(pose.size());
    for (size_t i = 0; i < pose.size(); ++i)
        out[i] = AnimalPartPose{pose[i].position, pose[i].rotation, pose[i].scale};
}
}  // namespace

void InstallAnimalPoses() { Animator::Poses = PoseOf; }

}  // namespace wm
