// Textures as the game sees them: an RGBA picture in memory plus sampling settings, and
// sprites (a region of a texture). GL-free: the renderer uploads a texture the first time it is
// drawn and again whenever its version changes, and frees the GPU copy once the last
// TexturePtr is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "engine/graphics/Image.h"

namespace wm {

struct TextureSettings {
    bool linear = true;   // bilinear filtering (false: nearest, for pixel art)
    bool mipmaps = true;  // smoother when drawn much smaller than its pixels
    bool repeat = false;  // wrap instead of clamping (scrolling patterns on meshes)
};

class Texture;
// Shared handle; the texture lives as long as anyone holds one.
using TexturePtr = std::shared_ptr<Texture>;

class Texture {
  public:
    // A texture made from `image` (straight alpha, row 0 at the top). An empty picture gives
    // a 1 x 1 white texture and a logged error.
    static TexturePtr Create(ImageRGBA image, TextureSettings settings = {}, std::string name = {});
    // A texture of `width` x `height` whose picture is drawn by `draw` the first time anyone
    // looks at it (the renderer, on its first frame on screen): a picture never shown costs
    // neither the drawing nor the memory (headless runs show none). A picture of another size
    // is logged and used as drawn. Main thread only.
    static TexturePtr CreateLazy(int width, int height, std::function<ImageRGBA()> draw,
                                 TextureSettings settings = {}, std::string name = {});

    // Asks for a lazy picture that takes long to draw (tens of milliseconds) to be drawn on a
    // helper thread once the game is idle (DrawQueuedAhead), so that its first frame on screen
    // does not wait for it. Its drawing must touch nothing shared. Any thread.
    static void DrawAheadWhenIdle(const TexturePtr& texture);
    // Starts drawing, off the main thread, every picture asked for so far. Main thread.
    static void DrawQueuedAhead();

    const ImageRGBA& image() const;
    const TextureSettings& settings() const { return settings_; }
    const std::string& name() const { return name_; }
    int width() const { return draw_ ? lazyW_ : image_.width; }
    int height() const { return draw_ ? lazyH_ : image_.height; }
    // False while a lazy texture's picture is still undrawn.
    bool drawn() const { return !draw_; }
    // Bumped by every Update(); the renderer re-uploads when it differs from its copy.
    uint64_t version() const { return version_; }

    // Replaces the picture (any size); takes effect on the next rendered frame.
    void Update(ImageRGBA image);

  private:
    Texture() = default;
    mutable ImageRGBA image_;
    mutable std::function<ImageRGBA()> draw_;  // set until a lazy picture is drawn
    mutable std::future<ImageRGBA> ahead_;     // its drawing on a helper thread, if started
    int lazyW_ = 0, lazyH_ = 0;
    TextureSettings settings_;
    std::string name_;
    uint64_t version_ = 1;
};

// A region of a texture, in texture pixels (top-left origin). An empty region (w or h <= 0)
// means the whole texture. A sprite without texture draws as a plain tinted rectangle.
struct Sprite {
    TexturePtr texture{};
    Rect2D region{};

    static Sprite Whole(TexturePtr t) { return {std::move(t), {}}; }
    explicit operator bool() const { return texture != nullptr; }
    // The region in pixels, the whole texture when unset, clamped to the texture.
    Rect2D PixelRegion() const;
    // Width / height of the region (1 when undefined).
    float aspect() const;
};

}  // namespace wm
