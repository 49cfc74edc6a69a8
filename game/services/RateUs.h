// The in-app review prompt: asks the review service for a review flow and, when it offers
// one, launches it. Lives with its scene; a running flow ends with it at a reload.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class RateUs : public Behaviour {
  public:
    static inline Ref<RateUs> I;

    void Awake() override;
    // The review routine, to be started on this instance (RateUs::I->StartCoroutine(
    // RateUs::I->RateUsNow())). Each start takes its own client and runs on its own; a request
    // that fails ends it silently, and the launch's outcome is not looked at.
    Routine RateUsNow();
    // Starts RateUsNow() here.
    void ShowRateUs();
};

}  // namespace wm
