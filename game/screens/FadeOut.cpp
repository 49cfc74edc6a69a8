/*
 * Fades the overlay's picture to transparent and then deactivates the object, or deactivates it at
 * once when no picture is set.
 */
#include "game/screens/FadeOut.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

namespace wm {

void FadeOut::Start() {
    // The callback tests this Ref first, because the object may be gone when the tween ends.
    Ref<GameObject> self(&gameObject());
    auto hide = [self] {
        if (self) self->SetActive(false);
    };
    if (!_Image) {
        Debug::LogError("FadeOut: no image set; hiding the overlay at once");
        hide();
        return;
    }
    Tweens::DOFade(*_Image, 0.f, kSeconds).OnComplete(hide);
}

}  // namespace wm
