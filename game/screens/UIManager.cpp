#include "game/screens/UIManager.h"

#include "engine/core/Engine.h"

namespace wm {

void UIManager::Awake() {
    if (!I)
        I = this;
    else if (I.Get() != this)
        Destroy(&gameObject());
}

void UIManager::OnEnable() {
    if (FadeOutPanel) FadeOutPanel->SetActive(true);
}

void UIManager::PopUpAnimation(GameObject& BG, std::function<void()> OnAnimationComplete) {
    // Tweened once the tween library lands; until then the panel appears at full size.
    BG.transform().SetLocalScale(Vec3::one());
    if (OnAnimationComplete) OnAnimationComplete();
}

void UIManager::ClosePopUpAnimation(GameObject& BG, std::function<void()> OnAnimationComplete) {
    BG.transform().SetLocalScale(Vec3::zero());
    if (OnAnimationComplete) OnAnimationComplete();
}

}  // namespace wm
