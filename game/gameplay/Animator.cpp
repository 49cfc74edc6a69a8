#include "game/gameplay/Animator.h"

#include <array>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/content/models/Animals.h"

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
}  // namespace

void Animator::SetTrigger(std::string_view name) {
    if (name == "Walk") {
        if (!walking_) t_ = 0;
        walking_ = true;
        return;
    }
    Debug::LogWarningf("animator of '{}': no state for trigger '{}'", this->name(), name);
}

void Animator::Update() {
    const KindAnimation& ka = AnimationOf(kind);
    t_ += Time::deltaTime();
    static thread_local std::vector<models::PartPose> pose;
    models::PoseAnimal(ka.model, ka.anim, walking_, t_, pose);
    size_t n = std::min(pose.size(), parts.size());
    for (size_t i = 0; i < n; ++i) {
        Transform* t = parts[i].Get();
        if (!t) continue;
        const models::PartPose& p = pose[i];
        if (!(t->localPosition() == p.position)) t->SetLocalPosition(p.position);
        if (!(t->localRotation() == p.rotation)) t->SetLocalRotation(p.rotation);
        if (!(t->localScale() == p.scale)) t->SetLocalScale(p.scale);
    }
}

}  // namespace wm
