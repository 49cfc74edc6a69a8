#include "game/gameplay/Ferry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/gameplay/BallRoll.h"
#include "game/gameplay/PlayerController.h"

namespace wm {

namespace {
// The ball has settled on board below this speed against the deck (m/s): near enough at rest
// that the gate rising behind it never meets it (the board margin keeps it clear).
constexpr float kRestSpeed = 0.5f;
// Heights (m) above the deck's top where the ball's centre counts as on it.
constexpr float kOnTopMin = -0.1f, kOnTopMax = 1.2f;

float Smooth(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}
}  // namespace

std::vector<Ref<Ferry>>& Ferry::Live() {
    static std::vector<Ref<Ferry>> live;  // main thread only
    return live;
}

void Ferry::OnEnable() { Live().push_back(this); }

void Ferry::OnDisable() {
    auto& live = Live();
    std::erase_if(live, [this](const Ref<Ferry>& f) { return !f || f.Get() == this; });
}

Ferry* Ferry::Carrier(Vec3 ball) {
    for (auto& f : Live())
        if (Ferry* ferry = f.Get();
            ferry && ferry->isActiveAndEnabled() && ferry->OnBoard(ball, 0.f))
            return ferry;
    return nullptr;
}

bool Ferry::AnyDeckAt(float x, float z) {
    for (auto& f : Live())
        if (Ferry* ferry = f.Get(); ferry && ferry->isActiveAndEnabled() && ferry->Covers(x, z))
            return true;
    return false;
}

bool Ferry::AnyGateAcross(Vec3 a, Vec3 b, Vec3& at) {
    bool found = false;
    float nearest = 1e30f;
    for (auto& f : Live()) {
        Vec3 p;
        if (Ferry* ferry = f.Get(); ferry && ferry->isActiveAndEnabled() && ferry->Stops(a, b, p))
            if (float d = (p - a).sqrMagnitude(); d < nearest) {
                nearest = d;
                at = p;
                found = true;
            }
    }
    return found;
}

void Ferry::Start() {
    if (_Gate1) gate1Up_ = _Gate1->localPosition();
    if (_Gate2) gate2Up_ = _Gate2->localPosition();
    if (!_Point1 || !_Point2) {
        Debug::LogErrorf("ferry '{}' lacks a dock; it stays where it is", name());
        return;
    }
    from_ = _Point1->position();
    to_ = _Point2->position();
    transform().SetPosition(from_);
    // Open at the first dock from the start: the way on board is there to see.
    lowered1_ = kGateDrop;
    MoveGate(_Gate1.Get(), lowered1_, true, 0.f);
    MoveGate(_Gate2.Get(), lowered2_, false, 0.f);
    started_ = true;
}

Vec3 Ferry::Dock(int which) const {
    if (started_) return which == 1 ? from_ : to_;
    const Ref<Transform>& point = which == 1 ? _Point1 : _Point2;
    return point ? point->position() : transform().position();
}

bool Ferry::DeckOf(Deck& d) const {
    const auto* box = GetComponent<BoxCollider>();
    if (!box) return false;
    d = {box->center, box->size * 0.5f};
    return true;
}

bool Ferry::OnBoard(Vec3 ball, float endMargin) const {
    Deck d;
    if (!DeckOf(d)) return false;
    Vec3 l = transform().InverseTransformPoint(ball) - d.centre;
    float top = l.y - d.half.y;
    return std::fabs(l.x) <= d.half.x && std::fabs(l.z) <= d.half.z - endMargin &&
           top >= kOnTopMin && top <= kOnTopMax;
}

bool Ferry::Covers(float x, float z) const {
    Deck d;
    if (!DeckOf(d)) return false;
    Vec3 l = transform().InverseTransformPoint({x, transform().position().y, z}) - d.centre;
    return std::fabs(l.x) <= d.half.x && std::fabs(l.z) <= d.half.z;
}

bool Ferry::Stops(Vec3 a, Vec3 b, Vec3& at) const {
    Deck d;
    if (!DeckOf(d)) return false;
    bool found = false;
    float best = 2.f;
    auto gate = [&](const Transform* g, float lowered, Vec3 up) {
        if (!g || lowered > kGateDrop * 0.5f) return;  // open, or nearly
        float thick = 0.15f;
        if (const auto* box = g->gameObject().GetComponent<BoxCollider>()) thick = box->size.z;
        // Where the ball's centre stops: its radius and half the gate short of the gate.
        float side = up.z >= d.centre.z ? 1.f : -1.f;
        float plane = up.z - side * (thick * 0.5f + BallRoll::kRadius);
        Vec3 la = transform().InverseTransformPoint(a), lb = transform().InverseTransformPoint(b);
        float da = (la.z - plane) * side, db = (lb.z - plane) * side;
        if (!(da < 0.f && db >= 0.f)) return;  // not rolling into it
        float t = da / (da - db);
        Vec3 l = la + (lb - la) * t;
        if (std::fabs(l.x - d.centre.x) > d.half.x || t >= best) return;
        best = t;
        at = transform().TransformPoint({l.x, la.y, l.z});
        found = true;
    };
    gate(_Gate1.Get(), lowered1_, gate1Up_);
    gate(_Gate2.Get(), lowered2_, gate2Up_);
    return found;
}

void Ferry::MoveGate(Transform* gate, float& lowered, bool open, float dt) {
    float target = open ? kGateDrop : 0.f;
    float step = kGateSpeed * dt;
    lowered =
        lowered < target ? std::min(target, lowered + step) : std::max(target, lowered - step);
    if (!gate) return;
    Vec3 up = gate == _Gate1.Get() ? gate1Up_ : gate2Up_;
    gate->SetLocalPosition({up.x, up.y - lowered, up.z});
}

void Ferry::FixedUpdate() {
    if (!started_) return;
    const float dt = Time::fixedDeltaTime;
    PlayerController* ball = PlayerController::I.Get();
    Rigidbody* rb = ball ? ball->_Rb.Get() : nullptr;
    bool riding = rb && !rb->isKinematic();
    Vec3 at = riding ? ball->transform().position() : Vec3{};
    bool onDeck = riding && OnBoard(at, 0.f);
    Vec3 before = velocity_;

    switch (state_) {
        case State::Docked: {
            velocity_ = {};
            MoveGate(_Gate1.Get(), lowered1_, dock_ == 1, dt);
            MoveGate(_Gate2.Get(), lowered2_, dock_ == 2, dt);
            // It leaves with a ball that came on board at this dock, not with one it has just
            // brought over (that one is for the player to shoot off).
            if (!onDeck) boarding_ = true;
            Vec3 v = riding ? rb->velocity() : Vec3{};
            bool resting = boarding_ && onDeck && OnBoard(at, kBoardMargin) &&
                           std::hypot(v.x, v.z) < kRestSpeed;
            rested_ = resting ? rested_ + dt : 0.f;
            if (rested_ >= (std::isfinite(_Wait) ? _Wait : 0.25f)) {
                state_ = State::Closing;
                rested_ = 0.f;
            }
            break;
        }
        case State::Closing:
            MoveGate(_Gate1.Get(), lowered1_, false, dt);
            MoveGate(_Gate2.Get(), lowered2_, false, dt);
            if (!onDeck) {
                state_ = State::Docked;  // the ball got off again: wait for it
            } else if (lowered1_ <= 0.f && lowered2_ <= 0.f) {
                state_ = State::Crossing;
                t_ = 0.f;
            }
            break;
        case State::Crossing: {
            t_ += dt / (std::isfinite(_Speed) ? std::max(_Speed, 0.1f) : 3.f);
            Vec3 a = dock_ == 1 ? from_ : to_, b = dock_ == 1 ? to_ : from_;
            Vec3 p = a + (b - a) * Smooth(t_);
            velocity_ = (p - transform().position()) * (1.f / dt);
            transform().SetPosition(p);
            if (t_ >= 1.f) {
                dock_ = 3 - dock_;
                state_ = State::Docked;
                boarding_ = false;
            }
            break;
        }
    }
    // The ball on board takes on each change of the deck's speed (its own, against the deck,
    // stays as it was).
    if (onDeck) rb->SetVelocity(rb->velocity() + (velocity_ - before));
}

}  // namespace wm
