/*
 * Keeps pictures in memory and puts off drawing the lazy ones until image() is first called. A set
 * draw_ marks a picture as undrawn: width() and height() then give the announced size, and image()
 * or Update() clears it. Drawing ahead takes two steps: requests queue up under a mutex, then
 * DrawQueuedAhead starts a helper for each, whose result image() collects.
 */
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"

namespace wm {

TexturePtr Texture::Create(ImageRGBA image, TextureSettings settings, std::string name) {
    TexturePtr t(new Texture());
    t->settings_ = settings;
    t->name_ = std::move(name);
    t->Update(std::move(image));
    // Update() has just raised the version to 2; a new texture starts at 1.
    t->version_ = 1;
    return t;
}

TexturePtr Texture::CreateLazy(int width, int height, std::function<ImageRGBA()> draw,
                               TextureSettings settings, std::string name) {
    // A missing function or a size of zero or less leads to an empty picture, which Create
    // replaces with white.
    if (!draw || width <= 0 || height <= 0)
        return Create(draw && width > 0 && height > 0 ? draw() : ImageRGBA{}, settings,
                      std::move(name));
    TexturePtr t(new Texture());
    t->settings_ = settings;
    t->name_ = std::move(name);
    t->draw_ = std::move(draw);
    t->lazyW_ = width, t->lazyH_ = height;
    return t;
}

namespace {
std::mutex g_aheadMutex;
std::vector<std::weak_ptr<Texture>> g_ahead;
}  // namespace

void Texture::DrawAheadWhenIdle(const TexturePtr& texture) {
    if (!texture || !texture->draw_) return;
    std::lock_guard lock(g_aheadMutex);
    g_ahead.push_back(texture);
}

void Texture::DrawQueuedAhead() {
    std::vector<std::weak_ptr<Texture>> queued;
    {
        std::lock_guard lock(g_aheadMutex);
        // Swapping keeps the lock short: other threads can queue more while the drawings start.
        queued.swap(g_ahead);
    }
    for (auto& weak : queued) {
        TexturePtr t = weak.lock();
        // Skips textures that are gone, already drawn, or already started by a duplicate request.
        if (t && t->draw_ && !t->ahead_.valid())
            t->ahead_ = std::async(std::launch::async, t->draw_);
    }
}

const ImageRGBA& Texture::image() const {
    if (draw_) {
        // Taken out before drawing, so that a nested call to image() does not draw again.
        auto draw = std::move(draw_);
        draw_ = nullptr;
        // Waits here if the helper thread has not finished yet.
        ImageRGBA img = ahead_.valid() ? ahead_.get() : draw();
        if (img.width != lazyW_ || img.height != lazyH_)
            Debug::LogErrorf("Texture '{}': drawn {} x {}, announced {} x {}", name_, img.width,
                             img.height, lazyW_, lazyH_);
        if (img.empty() || img.pixels.size() != static_cast<size_t>(img.width) * img.height * 4) {
            Debug::LogErrorf("Texture '{}': empty or inconsistent picture, using white", name_);
            img = ImageRGBA(1, 1, Color::white());
        }
        image_ = std::move(img);
    }
    return image_;
}

void Texture::Update(ImageRGBA image) {
    draw_ = nullptr;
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
    // The far edge is clamped from x0 up, so the width cannot turn negative: x = 90 with w = 20 on
    // a texture 100 wide gives 90 to 100, a width of 10.
    float x0 = std::clamp(region.x, 0.f, tw), y0 = std::clamp(region.y, 0.f, th);
    float x1 = std::clamp(region.xMax(), x0, tw), y1 = std::clamp(region.yMax(), y0, th);
    return {x0, y0, x1 - x0, y1 - y0};
}

float Sprite::aspect() const {
    Rect2D r = PixelRegion();
    return r.w > 0 && r.h > 0 ? r.w / r.h : 1.f;
}

}  // namespace wm
