/*
 * Advances a clock each frame, asks the installed lookup for the pose at that time and writes it
 * to the part transforms. SetTrigger only changes the state that the next Update asks for.
 */
#include "game/gameplay/Animator.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace wm {

void Animator::SetTrigger(std::string_view name) {
    if (name == "Walk") {
        // Only entering the walk restarts the clock, so a repeated trigger does not make the
        // stride jump.
        if (!walking_) t_ = 0;
        walking_ = true;
        return;
    }
    Debug::LogWarningf("animator of '{}': no state for trigger '{}'", this->name(), name);
}

void Animator::Update() {
    t_ += Time::deltaTime();
    if (!Poses) {
        static bool told = false;
        if (!told) Debug::LogError("Animator: no pose lookup installed; animals stand still");
        told = true;
        return;
    }
    // Reused by all animators on a thread to save allocations; its content is valid only within
    // one call.
    static thread_local std::vector<AnimalPartPose> pose;
    Poses(kind, walking_, t_, pose);
    size_t n = std::min(pose.size(), parts.size());
    for (size_t i = 0; i < n; ++i) {
        Transform* t = parts[i].Get();
        if (!t) continue;
        const AnimalPartPose& p = pose[i];
        if (!(t->localPosition() == p.position)) t->SetLocalPosition(p.position);
        if (!(t->localRotation() == p.rotation)) t->SetLocalRotation(p.rotation);
        if (!(t->localScale() == p.scale)) t->SetLocalScale(p.scale);
    }
}

}  // namespace wm
