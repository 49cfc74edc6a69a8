// The in-game rating card the desktop review service shows for a simulated store: a title,
// five stars and "Not now" / "Submit". It sits on a canvas of its own above the screens and
// belongs to the active scene, so a reload takes it away (which ends the flow).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"

namespace wm {

class Image;
class Scene;

class ReviewCard : public Behaviour {
  public:
    // The card on screen now; empty when none is.
    static inline Ref<ReviewCard> Shown;
    static constexpr int kStars = 5;

    int rating = 0;                   // stars chosen, 0 (none yet) to kStars
    std::vector<Ref<Image>> stars;    // set by the builder, left to right
    std::function<void()> dismissed;  // called once when the card goes

    void Awake() override;
    // Lights the first `stars` stars (clamped to 0..kStars).
    void SetRating(int stars);
    void NotNowButtonClick();
    void SubmitButtonClick();
    // The flow ends however the card goes, so the review service is never left waiting.
    void OnDestroy() override;

  private:
    void Close();
};

// Builds the card in `scene` and returns it; `dismissed` runs once when it closes.
ReviewCard& BuildReviewCard(Scene& scene, std::function<void()> dismissed);
// The review service's presenter: the card in the active scene (main thread).
void PresentReviewCard(std::function<void()> dismissed);

}  // namespace wm
