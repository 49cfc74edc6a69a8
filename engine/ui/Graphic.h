// Drawn widgets: the Graphic base (colour, pointer-hit target), Image (sprite or rounded
// shape, with a horizontal fill), Text, and SceneViewImage (a 3D picture inside the
// interface). They only hold what to draw; engine/ui/UiDrawList turns them into the
// renderer's commands. Each lives on an object with a RectTransform and fills its rect.
#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/RectTransform.h"

namespace wm {

class Graphic : public Behaviour {
  public:
    // Multiplied into the picture; alpha 0..1 (the tween library fades it).
    Color color = Color::white();
    // When true the rect takes pointer hits (and hides what lies under it).
    bool raycastTarget = true;

    // The object's RectTransform; null (with an error logged once) when it has a plain one.
    RectTransform* rectTransform() const;
    // Hit test of a point in this graphic's own rect space; `rect` is its current rect.
    virtual bool Raycast(Vec2 localPoint, const Rect& rect) const {
        return rect.Contains(localPoint);
    }
};

enum class ImageType { Simple, Filled };

// A sprite, or without one a rounded rectangle drawn by shapes (panels, pills, circles).
class Image : public Graphic {
  public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    // Keeps the sprite's proportions, fitted and centred in the rect.
    bool preserveAspect = false;

    // Shape look (used when there is no sprite): corner radius in interface units (half the
    // short side or more makes a pill or circle), optional vertical gradient, inner outline
    // and soft drop shadow (its offset as drawn: y down, so positive y falls below).
    float cornerRadius = 0;
    Color gradientBottom = Color::clear();  // bottom colour when alpha > 0
    float outlineWidth = 0;
    Color outlineColor = Color::clear();
    UiShadow shadow;

    // Share of the picture shown from the left, 0..1; used when type is Filled.
    float fillAmount() const { return fillAmount_; }
    // Clamps to 0..1; a non-finite value counts as 0 (and is logged).
    void SetFillAmount(float f);

  private:
    float fillAmount_ = 1.f;
};

// A run of text laid out inside the rect (alignment, wrapping and shrinking in `style`).
class Text : public Graphic {
  public:
    Text();
    std::string text;  // UTF-8
    TextStyle style;   // face, size in interface units, alignment
    float outlineWidth = 0;
    Color outlineColor = Color::clear();
    Color shadowColor = Color::clear();  // drop shadow when alpha > 0
    Vec2 shadowOffset{0, 3};             // as drawn: canvas units, y down (3 is below)
};

// Shows RenderFrame::views[view] (filled by whoever owns that 3D picture) in the rect.
class SceneViewImage : public Graphic {
  public:
    SceneViewImage() { raycastTarget = false; }
    int view = 0;
};

}  // namespace wm
