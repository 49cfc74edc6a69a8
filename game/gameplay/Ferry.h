// A ferry: a platform across a gap that carries the ball from one bank to the other. It waits
// at its dock until the ball has come on board and settled on its deck for `_Wait` seconds
// (soon enough that a player who shoots again at once is taken along all the same),
// raises the gate on that side, crosses in `_Speed` seconds (easing off and on) and, at the
// other dock, lowers the gate there so the ball can roll off; then it waits for the ball to
// come on board there. Its gates stand
// while it is away from a dock, so a ball shot on board stays on board. The deck is the box
// collider on its own object (top at the object's height or wherever the box puts it).
//
// The ball rides it: the ball's rolling resistance works against the deck under it (see
// PlayerController::FixedUpdate and Carrier), and each change of the ferry's speed is handed
// on to the ball on board.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace wm {

class BoxCollider;

class Ferry : public Behaviour {
  public:
    Ref<Transform> _Point1, _Point2;  // the two docks (read once); it starts at the first
    float _Speed = 3.f;               // seconds of one crossing
    float _Wait = 0.25f;              // seconds the ball settles on board before it leaves
    Ref<Transform> _Gate1, _Gate2;    // the gates at the point-1 and point-2 ends (optional)

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    // The ferry whose deck is under `ball` (a ball's centre, world metres), or null.
    static Ferry* Carrier(Vec3 ball);
    // Some ferry's deck is at (x, z) now; some standing gate stops a ball rolling from a to b
    // (at: where, the nearest to a).
    static bool AnyDeckAt(float x, float z);
    static bool AnyGateAcross(Vec3 a, Vec3 b, Vec3& at);
    // The deck holds the point (world metres) within its outline.
    bool Covers(float x, float z) const;
    // A standing gate lies across the straight way from `a` to `b` (world metres): the point
    // where a ball rolling that way stops against it.
    bool Stops(Vec3 a, Vec3 b, Vec3& at) const;

    Vec3 velocity() const { return velocity_; }
    // Its two docks (world metres) once it has started; before, where its points are.
    Vec3 Dock(int which) const;
    bool moving() const { return state_ == State::Crossing; }
    int dock() const { return dock_; }  // 1 or 2 while docked or leaving it

    // How far a gate sinks to open (metres) and how fast it moves (metres per second).
    static constexpr float kGateDrop = 0.8f;
    static constexpr float kGateSpeed = 2.f;
    // The ball is on board for leaving when its centre is this far inside both ends: clear of
    // the gate that rises behind it, and where a ball resting against a standing gate is.
    static constexpr float kBoardMargin = 0.64f;

  private:
    enum class State { Docked, Closing, Crossing };
    struct Deck {
        Vec3 centre, half;  // the box, local
    };
    bool DeckOf(Deck& d) const;
    // The ball's centre in the deck's frame, relative to the box centre.
    bool OnBoard(Vec3 ball, float endMargin) const;
    void MoveGate(Transform* gate, float& lowered, bool open, float dt);

    static std::vector<Ref<Ferry>>& Live();

    Vec3 from_, to_;  // world docks
    State state_ = State::Docked;
    int dock_ = 1;
    float t_ = 0.f, rested_ = 0.f;
    Vec3 velocity_;
    float lowered1_ = 0.f, lowered2_ = 0.f;  // how far each gate has sunk
    Vec3 gate1Up_, gate2Up_;                 // their standing local places
    bool started_ = false;
    bool boarding_ = false;  // the ball has been off the deck since it last docked
};

}  // namespace wm
