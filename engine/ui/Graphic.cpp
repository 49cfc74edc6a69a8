#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/core/Log.h"

namespace wm {

RectTransform* Graphic::rectTransform() const {
    auto* rt = AsRect(transform());
    if (!rt) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            Debug::LogErrorf("widget '{}' needs a RectTransform; it is not drawn or hit", name());
        }
    }
    return rt;
}

void Image::SetFillAmount(float f) {
    if (!std::isfinite(f)) {
        Debug::LogErrorf("fill amount of '{}' is not a number; using 0", name());
        f = 0;
    }
    fillAmount_ = std::clamp(f, 0.f, 1.f);
}

Text::Text() {
    color = Color::Hex(0x2B2D42);
    // Labels usually sit on buttons or panels; they should not steal the press.
    raycastTarget = false;
}

}  // namespace wm
