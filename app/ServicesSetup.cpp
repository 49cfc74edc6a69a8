#include "app/Driver.h"
#include "app/GameApp.h"
#include "app/Setup.h"

namespace wm {

void InstallOutsideServices(Services&, const GameOptions&) {}
void AddServicesToDriver(Driver&, GameApp&) {}

}  // namespace wm
