#include "app/Driver.h"
#include "app/GameApp.h"
#include "app/Setup.h"

namespace wm {

void InstallAdServices(Services&, const GameOptions&) {}
void AddAdsToDriver(Driver&, GameApp&) {}

}  // namespace wm
