// Per-area boot hooks, each in its own file: what an area puts into the services object,
// the engine systems it adds, and the driver commands and state sections it brings.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wm {

class Driver;
class Engine;
class GameApp;
struct GameOptions;
struct Services;

// Outside services (analytics, remote configuration, notifications, review). ServicesSetup.cpp
void InstallOutsideServices(Services& s, const GameOptions& o);
void AddServicesToDriver(Driver& d, GameApp& app);

// Ad networks. AdsSetup.cpp
void InstallAdServices(Services& s, const GameOptions& o);
void AddAdsToDriver(Driver& d, GameApp& app);

// Gameplay: `shoot DX DY` and the ball, collected and parade sections. GameplayDriver.cpp
void AddGameplayToDriver(Driver& d, GameApp& app);

// Screens: the settings dialog's markers in `state`. ScreensDriver.cpp
void AddScreensToDriver(Driver& d, GameApp& app);

// Rewards and shop: the gift meter, the gift screen and the shop in `state`. ShopDriver.cpp
void AddShopToDriver(Driver& d, GameApp& app);

// Settings from --set key=value: those under `prefix` ("ads.", "analytics."...), with the
// prefix removed. Unknown keys are reported by the area that owns the prefix.
std::vector<std::pair<std::string, std::string>> SettingsWithPrefix(const GameOptions& o,
                                                                    const std::string& prefix);

// The interface canvas from --set ui.height=N (1280..1680: the canvas is 720 x N; headless it
// is the canvas, in the window the window's first shape), ui.safe_top=N and ui.safe_bottom=N
// (safe-area insets in canvas units, as a phone with a notch and a home bar would report;
// where the platform reports its own, the larger counts). Called at each boot: unset values go
// back to 1280 and 0.
void ApplyUiSettings(const GameOptions& o);
// Only the height (nullopt when unset or refused, which ApplyUiSettings logs).
std::optional<float> UiHeightSetting(const GameOptions& o);

}  // namespace wm
