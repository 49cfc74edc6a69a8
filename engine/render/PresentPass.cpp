// The scene's own target (scaled or multisampled) and its way onto the window: a resolve or
// scaled blit, a textured pass (edge filter, veil), or under a software rasteriser a read back
// and scaled on the CPU.
#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/graphics/ImageScale.h"
#include "engine/render/RendererImpl.h"

namespace wm {

#ifdef __EMSCRIPTEN__
constexpr GLenum kBgra = GL_RGBA;  // WebGL has no BGRA; the CPU present is off there
#else
constexpr GLenum kBgra = GL_BGRA;
#endif

bool Renderer::Impl::PrepareSceneTarget() {
    const Viewport& v = viewport;
    int samples = settings.msaaSamples >= 0 ? settings.msaaSamples : (software ? 0 : 4);
    // A software rasteriser shades every pixel on the CPU: keep the 3D scene near a budget
    // of pixels and let the interface stay sharp at full resolution.
    constexpr float kSoftwarePixels = 230400.f;  // exactly half the 720 x 1280 canvas each way
    float area =
        static_cast<float>(std::max(v.canvasW, 1)) * static_cast<float>(std::max(v.canvasH, 1));
    float scale = settings.renderScale > 0.f ? settings.renderScale
                                             : (software ? std::sqrt(kSoftwarePixels / area) : 1.f);
    scale = std::clamp(std::isfinite(scale) ? scale : 1.f, 0.125f, 1.f);
    if (samples > 0) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::min(samples, static_cast<int>(maxSamples));
        if (samples <= 1) samples = 0;
    }
    // Without multisampling the scene goes through a picture of its own when it is scaled or
    // filtered; the edge filter is a choice (it costs a software rasteriser more than the
    // scaled-down scene saves), and a bilinear upscale already softens the facet edges.
    edgeFilter = samples == 0 && settings.edgeFilter && fxaaProgram.id() != 0;
    bool own = samples == 0 && (edgeFilter || scale < 1.f);
    stats.msaaSamples = samples;
    stats.renderScale = 1.f;
    // A multisampled window smooths the scene already (and cannot take a 1:1 resolve blit).
    if ((samples == 0 && !own) || windowMultisampled) return false;
    int w = std::max(1, static_cast<int>(std::lround(v.canvasW * scale)));
    int h = std::max(1, static_cast<int>(std::lround(v.canvasH * scale)));
#ifdef __EMSCRIPTEN__
    bool cpu = false;  // WebGL reads back slowly and has no BGRA
#else
    bool cpu = software && samples == 0 && !edgeFilter && (w != v.canvasW || h != v.canvasH);
#endif
    if (sceneFbo && w == sceneW && h == sceneH && samples == sceneSamples && cpu == cpuPresent &&
        (!cpu || (presentW == v.canvasW && presentH == v.canvasH))) {
        stats.renderScale = scale;
        return true;
    }
    if (sceneTargetFailed) return false;
    ReleaseSceneTarget();
    if (!CreateSceneTarget(w, h, samples, cpu)) {
        Debug::LogError(
            "Renderer: the scene framebuffer is incomplete; drawing straight to the window");
        ReleaseSceneTarget();
        sceneTargetFailed = true;
        return false;
    }
    sceneW = w, sceneH = h, sceneSamples = samples;
    stats.renderScale = scale;
    return true;
}

bool Renderer::Impl::CreateSceneTarget(int w, int h, int samples, bool cpu) {
    const Viewport& v = viewport;
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glGenRenderbuffers(1, &sceneDepthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepthRb);
    if (samples > 0) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glGenRenderbuffers(1, &sceneColorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  sceneColorRb);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    }
    // The picture that is scaled to the window: the colour buffer itself, or (multisampled
    // and scaled) the picture it is resolved into.
    bool scaled = w != v.canvasW || h != v.canvasH;
    if (samples == 0 || scaled) {
        if (samples > 0) {
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        }
        glGenTextures(1, &sceneColorTex);
        glBindTexture(GL_TEXTURE_2D, sceneColorTex);
        // Read back by the CPU present: stored as BGRA (an unsized format lets the driver
        // match the data) so the read is a copy.
        if (cpu)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColorTex,
                               0);
    }
    bool ok = !resolveFbo || glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              sceneDepthRb);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && cpu && settings.presentLate) {
        // The second scene picture: one frame is drawn while the one before it is shown.
        glGenTextures(1, &lateColorTex);
        glBindTexture(GL_TEXTURE_2D, lateColorTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &lateFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, lateFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, lateColorTex,
                               0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  sceneDepthRb);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (ok && cpu) {
        glGenTextures(1, &presentTex);
        glBindTexture(GL_TEXTURE_2D, presentTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, v.canvasW, v.canvasH, 0, kBgra, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &presentFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, presentFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, presentTex, 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        presentW = v.canvasW, presentH = v.canvasH;
        cpuPresent = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void Renderer::Impl::ReleaseSceneTarget() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    resolveFbo = 0;
    if (sceneColorTex) glDeleteTextures(1, &sceneColorTex);
    GLuint rbs[2] = {sceneColorRb, sceneDepthRb};
    glDeleteRenderbuffers(2, rbs);
    sceneFbo = sceneColorTex = sceneColorRb = sceneDepthRb = 0;
    sceneW = sceneH = sceneSamples = 0;
    if (presentFbo) glDeleteFramebuffers(1, &presentFbo);
    if (presentTex) glDeleteTextures(1, &presentTex);
    presentFbo = presentTex = 0;
    if (lateFbo) glDeleteFramebuffers(1, &lateFbo);
    if (lateColorTex) glDeleteTextures(1, &lateColorTex);
    lateFbo = lateColorTex = 0;
    latePending = false;
    presentW = presentH = 0;
    cpuPresent = false;
    if (presentJob) presentJob->Wait();  // it may still read these
    presentStarted = false;
    sceneCpu = {};
    smoothCpu = {};
    scaledCpu = {};
}

CpuPresentJob::CpuPresentJob(int helpers) : rows_(helpers), thread_([this] { Loop(); }) {}

CpuPresentJob::~CpuPresentJob() {
    {
        std::lock_guard lock(mu_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CpuPresentJob::Start(std::function<void()> work) {
    Wait();
    {
        std::lock_guard lock(mu_);
        work_ = std::move(work);
        busy_ = true;
    }
    wake_.notify_one();
}

void CpuPresentJob::Wait() {
    std::unique_lock lock(mu_);
    done_.wait(lock, [this] { return !busy_; });
}

void CpuPresentJob::Loop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mu_);
            wake_.wait(lock, [this] { return quit_ || busy_; });
            if (quit_) return;
            work = std::move(work_);
        }
        work();
        {
            std::lock_guard lock(mu_);
            busy_ = false;
        }
        done_.notify_one();
    }
}

void Renderer::Impl::StartCpuPresent() {
    sceneCpu.resize(static_cast<size_t>(sceneW) * static_cast<size_t>(sceneH) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, sceneW, sceneH, kBgra, GL_UNSIGNED_BYTE, sceneCpu.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (!presentJob)
        presentJob = std::make_unique<CpuPresentJob>(
            static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) - 1);
    if (settings.smoothEdges) smoothCpu.resize(sceneCpu.size());
    scaledCpu.resize(static_cast<size_t>(presentW) * static_cast<size_t>(presentH) * 4);
    // Everything the job reads is fixed until FinishCpuPresent: the pictures are not touched
    // meanwhile, and the sizes and veil travel with it.
    const int w = sceneW, h = sceneH, outW = presentW, outH = presentH;
    const Color shade = veil;
    const bool smooth = settings.smoothEdges;
    presentJob->Start([this, w, h, outW, outH, shade, smooth] {
        RowWorkers& rows = presentJob->rows();
        const uint8_t* scene = sceneCpu.data();
        if (smooth) {
            presentJob->smoother().Run(
                {sceneCpu.data(), w, h, w * 4}, smoothCpu.data(), w * 4,
                [&](int n, const std::function<void(int, int)>& fn) { rows.Run(n, fn); });
            scene = smoothCpu.data();
        }
        const ScaleSource src{scene, w, h, w * 4, true};
        // Twice the size (the usual canvas) by a sharp filter: the scene keeps the crispness
        // of one drawn at full size, which a bilinear one blurs away.
        const bool twice = outW == 2 * w && outH == 2 * h;
        uint8_t* out = scaledCpu.data();
        rows.Run(outH, [&](int begin, int end) {
            uint8_t* at = out + static_cast<size_t>(outW) * 4 * static_cast<size_t>(begin);
            if (twice)
                ScaleTwiceSharpRows(src, begin, end - begin, at, outW * 4, shade);
            else
                ScaleBilinearRows(src, outW, outH, begin, end - begin, at, outW * 4, shade);
        });
    });
    presentStarted = true;
}

void Renderer::Impl::FinishCpuPresent() {
    if (!presentStarted) StartCpuPresent();
    presentJob->Wait();
    presentStarted = false;
    const Viewport& v = viewport;
    glBindTexture(GL_TEXTURE_2D, presentTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, presentW, presentH, kBgra, GL_UNSIGNED_BYTE,
                    scaledCpu.data());
    // Top row first in the texture: flipped into the window.
    int glY = v.height - (v.canvasY + v.canvasH);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, presentH, presentW, 0, v.canvasX, glY, v.canvasX + v.canvasW,
                      glY + v.canvasH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++stats.drawCalls;
}

void Renderer::Impl::PresentScene() {
    const Viewport& v = viewport;
    int glY = v.height - (v.canvasY + v.canvasH);
    glDisable(GL_SCISSOR_TEST);
    bool scaled = sceneW != v.canvasW || sceneH != v.canvasH;
    if (cpuPresent) {
        FinishCpuPresent();
        return;
    }
    if (sceneSamples > 0 && resolveFbo) {
        // Multisampled and scaled: resolved into the picture that is scaled below.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, sceneW, sceneH, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    GLuint source = resolveFbo ? resolveFbo : sceneFbo;
    if (blit == Blit::Warming && scaled && !edgeFilter) {
        // A scaled blit of two pixels builds the driver's blit; the pass below covers them.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, 1, 1, v.canvasX, glY, v.canvasX + 2, glY + 2, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        blit = Blit::Ready;
    } else if (!edgeFilter && veil.a <= 0.f && (blit == Blit::Ready || !scaled)) {
        // A blit: a software rasteriser scales with its own copy loop, far cheaper than a
        // textured pass over every window pixel (and 1:1 it is a plain copy). Under a veil
        // the textured pass below tints the picture on the way instead.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, sceneW, sceneH, v.canvasX, glY, v.canvasX + v.canvasW,
                          glY + v.canvasH, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++stats.drawCalls;
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(v.canvasX, glY, v.canvasW, v.canvasH);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    gl::Program& program = edgeFilter ? fxaaProgram : copyProgram;
    program.Use();
    if (edgeFilter)
        glUniform2f(fxaaProgram.Loc("uTexel"), 1.f / static_cast<float>(sceneW),
                    1.f / static_cast<float>(sceneH));
    else
        glUniform4f(copyProgram.Loc("uVeil"), veil.r, veil.g, veil.b, veil.a);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColorTex);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

}  // namespace wm
