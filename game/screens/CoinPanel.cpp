/*
 * Keeps the first panel to wake as the shared instance; a later one destroys its own object.
 */
#include "game/screens/CoinPanel.h"

#include "engine/core/Engine.h"

namespace wm {

void CoinPanel::Awake() {
    if (!Instance)
        Instance = this;
    else if (Instance.Get() != this)
        Destroy(&gameObject());
}

}  // namespace wm
