// The coin label: its text is scene content; no behaviour changes it.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class Text;

class CoinPanel : public Behaviour {
  public:
    static inline Ref<CoinPanel> Instance;

    Ref<Text> CoinText;  // set in the scene

    void Awake() override;
};

}  // namespace wm
