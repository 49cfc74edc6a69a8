/*
 * Moves a fixed set of images as a small particle burst: OnEnable gives each a random velocity and
 * spin, and Update advances them by frame time until age_ reaches seconds.
 */
#include "game/shop/Confetti.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"

namespace wm {

void Confetti::OnEnable() {
    age_ = 0;
    state_.assign(pieces.size(), {});
    for (size_t i = 0; i < pieces.size(); ++i) {
        Image* img = pieces[i].Get();
        if (!img) continue;
        float a = Random::Range(20.f, 160.f) * kDeg2Rad;  // upwards, fanned out
        float v = speed * Random::Range(0.45f, 1.f);
        state_[i] = {{std::cos(a) * v, std::sin(a) * v}, Random::Range(-540.f, 540.f)};
        img->transform().SetLocalPosition({0, 0, 0});
        img->transform().SetLocalEulerAngles({0, 0, Random::Range(0.f, 360.f)});
        img->color = img->color.withAlpha(1.f);
    }
}

void Confetti::Update() {
    if (age_ >= seconds) return;
    float dt = Time::deltaTime();
    age_ += dt;
    // Opaque for the first 60% of the time, then a linear fade: with 2.2 seconds it starts at
    // 1.32, is at half by 1.76 and ends at 0.
    float alpha = std::clamp(1.f - (age_ - seconds * 0.6f) / (seconds * 0.4f), 0.f, 1.f);
    for (size_t i = 0; i < pieces.size() && i < state_.size(); ++i) {
        Image* img = pieces[i].Get();
        if (!img) continue;
        State& s = state_[i];
        s.velocity.y -= gravity * dt;
        // Raising to the power dt keeps 55% of the velocity per second at any frame rate.
        s.velocity = s.velocity * std::pow(0.55f, dt);  // air drag
        Transform& t = img->transform();
        Vec3 p = t.localPosition();
        t.SetLocalPosition({p.x + s.velocity.x * dt, p.y + s.velocity.y * dt, 0});
        Vec3 e = t.localEulerAngles();
        t.SetLocalEulerAngles({0, 0, e.z + s.spin * dt});
        img->color = img->color.withAlpha(alpha);
    }
}

}  // namespace wm
