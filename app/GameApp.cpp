#include "app/GameApp.h"

#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PrefStore.h"
#include "game/content/Assets.h"
#include "game/content/MainScene.h"
#include "game/core/Helper.h"

namespace wm {

// The engine systems the game runs with; each joins the loop in this order.
struct GameApp::Systems {};

GameApp::GameApp(GameOptions options) : options_(std::move(options)) {
    Helper::ResetProcessState();
    engine_.Seed(options_.seed);
    if (!options_.assetsDir.empty()) SetAssetsDir(options_.assetsDir);
    Services& s = engine_.services();
    s.prefs = std::make_shared<SqlitePrefStore>(options_.dataDir);
    s.haptics = std::make_shared<CountingHaptics>();
    systems_ = std::make_unique<Systems>();
    if (options_.configureServices) options_.configureServices(s);
    RegisterGameContent(engine_);
}

GameApp::~GameApp() = default;

void GameApp::Start() { engine_.LoadScene(kMainSceneName); }

void GameApp::Frame(float dt) { engine_.Frame(dt); }

}  // namespace wm
