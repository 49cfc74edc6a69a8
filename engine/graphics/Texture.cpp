#include "engine/graphics/Texture.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace wm {

TexturePtr Texture::Create(ImageRGBA image, TextureSettings settings, std::string name) {
    TexturePtr t(new Texture());
    t->settings_ = settings;
    t->name_ = std::move(name);
    t->Update(std::move(image));
    t->version_ = 1;
    return t;
}

void Texture::Update(ImageRGBA image) {
    if (image.empty() ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        Debug::LogErrorf("Texture '{}': empty or inconsistent picture ({} x {}), using white",
                         name_, image.width, image.height);
        image = ImageRGBA(1, 1, Color::white());
    }
    image_ = std::move(image);
    ++version_;
}

Rect2D Sprite::PixelRegion() const {
    if (!texture) return {};
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    if (region.w <= 0 || region.h <= 0) return {0, 0, tw, th};
    float x0 = std::clamp(region.x, 0.f, tw), y0 = std::clamp(region.y, 0.f, th);
    float x1 = std::clamp(region.xMax(), x0, tw), y1 = std::clamp(region.yMax(), y0, th);
    return {x0, y0, x1 - x0, y1 - y0};
}

float Sprite::aspect() const {
    Rect2D r = PixelRegion();
    return r.w > 0 && r.h > 0 ? r.w / r.h : 1.f;
}

}  // namespace wm
