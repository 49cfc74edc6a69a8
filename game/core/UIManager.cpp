#include "game/core/UIManager.h"

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"
#include "game/ui/Theme.h"

namespace wm {

namespace {
void Finish(const std::function<void()>& done) {
    // Callers may pass an empty function when nothing has to follow; calling one unchecked would
    // throw.
    if (done) done();
}
}  // namespace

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
    Transform& t = BG.transform();
    Tweens::Kill(t);
    t.SetLocalScale(Vec3::zero());
    Tweens::DOScale(t, Vec3::one(), theme::kPopSeconds)
        .SetEase(Ease::OutBack)
        .OnComplete([done = std::move(OnAnimationComplete)] { Finish(done); });
}

void UIManager::ClosePopUpAnimation(GameObject& BG, std::function<void()> OnAnimationComplete) {
    Transform& t = BG.transform();
    Tweens::Kill(t);
    Tweens::DOScale(t, Vec3::zero(), theme::kPopSeconds)
        .SetEase(Ease::InBack)
        .OnComplete([done = std::move(OnAnimationComplete)] { Finish(done); });
}

}  // namespace wm
