/*
 * Turns script lines into input and frames for the game, and reports the game's condition as JSON.
 * The constructor fills a command table and a list of state sections, the driver's own first and
 * then those of the other areas. Run reads a line and passes it to Execute, which looks up the
 * first word and calls its handler with the rest; `state` is the exception, since Run prints it
 * itself. Handlers report failure by returning a text, and the first such text ends the script
 * with exit code 2. The quit flag is shared: it stops both the reading of lines and the advancing
 * of frames.
 */
#include "app/Driver.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/Setup.h"
#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"
#include "engine/ui/EventSystem.h"
#include "game/core/Helper.h"
#include "game/core/UIManager.h"
#include "game/gameplay/GameManager.h"

namespace wm {

namespace {

// Splits on whitespace with no quoting, so an argument can't contain a space. A blank line gives
// an empty list.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole text must be consumed: "12x" stops early and is refused, as are "+5", an empty text
// and a number too large for long long.
bool ParseInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// strtod takes "inf" and "nan" and turns "1e999" into infinity, hence isfinite. On an empty text
// `end` equals the start, which is also the end, so that case needs its own test.
bool ParseFloat(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && !s.empty() && std::isfinite(out);
}

std::string Expect(const std::vector<std::string>& a, size_t n, const char* usage) {
    return a.size() == n ? "" : std::string("usage: ") + usage;
}

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

}  // namespace

// The handlers capture the driver or the game by reference, so the game must outlive the driver
// and the driver must stay where it was built. A command added under an existing name replaces the
// earlier one.
Driver::Driver(GameApp& app) : app_(app) {
    AddPlayCommands();
    AddStateSections();
    AddServicesToDriver(*this, app_);
    AddAdsToDriver(*this, app_);
    AddGameplayToDriver(*this, app_);
    AddScreensToDriver(*this, app_);
    AddShopToDriver(*this, app_);
}

void Driver::AddPlayCommands() {
    AddCommand("frames", [this](const auto& a) -> std::string {
        if (auto e = Expect(a, 1, "frames N"); !e.empty()) return e;
        long long n;
        // The range is checked on the long long, before the cast to int; kMaxFrames fits in an
        // int.
        if (!ParseInt(a[0], n) || n < 0 || n > kMaxFrames)
            return fmt::format("frames needs a whole number from 0 to {}, got '{}'", kMaxFrames,
                               Excerpt(a[0], 40));
        RunFrames(static_cast<int>(n));
        return "";
    });
    AddCommand("wait", [this](const auto& a) -> std::string {
        if (auto e = Expect(a, 1, "wait SECONDS"); !e.empty()) return e;
        double s;
        if (!ParseFloat(a[0], s) || s < 0 || s > kMaxWaitSeconds)
            return fmt::format("wait needs a number of seconds from 0 to {}, got '{}'",
                               kMaxWaitSeconds, Excerpt(a[0], 40));
        // Rounds to the nearest frame: 0.5 s gives 30 frames, 0.01 s (0.6 of a frame) gives 1, and
        // 0.005 s gives none. The longest wait is about 60 million frames, which still fits in an
        // int.
        RunFrames(static_cast<int>(std::lround(s / kFrameTime)));
        return "";
    });
    AddCommand("key", [this](const auto& a) -> std::string {
        if (auto e = Expect(a, 1, "key space|escape"); !e.empty()) return e;
        if (a[0] == "space")
            app_.engine().input().Press(KeyCode::Space);
        else if (a[0] == "escape")
            app_.engine().input().Press(KeyCode::Escape);
        else
            return "unknown key '" + a[0] + "'";
        // One frame lets the game handle the press before the next command runs.
        RunFrames(1);
        return "";
    });
    AddCommand("focus", [this](const auto& a) -> std::string {
        if (auto e = Expect(a, 1, "focus on|off"); !e.empty()) return e;
        if (a[0] != "on" && a[0] != "off") return "focus takes on or off";
        // Unlike a key or a tap, a focus change advances no frame.
        app_.engine().SetApplicationFocus(a[0] == "on");
        return "";
    });
    AddCommand("quit", [this](const auto&) -> std::string {
        quit_ = true;
        return "";
    });
    AddCommand("tap", [this](const auto& a) -> std::string {
        if (a.size() != 1) return "usage: tap NAME";
        // A failed tap returns before the frame, so the game's time does not move.
        std::string err = app_.events().Tap(a[0]);
        if (!err.empty()) return err;
        RunFrames(1);
        return "";
    });
    struct PointerCmd {
        const char* name;
        PointerKind kind;
    };
    for (PointerCmd pc :
         {PointerCmd{"press", PointerKind::Down}, PointerCmd{"drag", PointerKind::Move},
          PointerCmd{"release", PointerKind::Up}}) {
        // `pc` is captured by value because the handler runs long after the loop variable is gone.
        AddCommand(pc.name, [this, pc](const auto& a) -> std::string {
            double x, y;
            if (a.size() != 2 || !ParseFloat(a[0], x) || !ParseFloat(a[1], y))
                return std::string("usage: ") + pc.name + " X Y";
            app_.events().QueuePointer(pc.kind, static_cast<float>(x), static_cast<float>(y));
            RunFrames(1);
            return "";
        });
    }
}

void Driver::AddStateSections() {
    AddStateSection("screens", [] {
        nlohmann::json list = nlohmann::json::array();
        if (!UIManager::I) return list;
        UIManager& ui = *UIManager::I;
        // A panel is listed only if it and its parents are active. The order is that of this list,
        // not the order in which the panels opened.
        for (auto* r :
             {&ui.HomePanel, &ui.GamePlayPanel, &ui.GameWinPanel, &ui.PlayerControllerPanel,
              &ui.GameOverPanel, &ui.SettingPanel, &ui.CoinPanel, &ui.ShopPanel, &ui.GiftPanel,
              &ui.FadeOutPanel, &ui.BanerAdsPanel})
            if (*r && (*r)->activeInHierarchy()) list.push_back((*r)->name());
        return list;
    });
    AddStateSection("helper", [] {
        return nlohmann::json{
            {"CurrentLevel", static_cast<int>(Helper::CurrentLevel)},
            {"CurrentLevelNumber", static_cast<int>(Helper::CurrentLevelNumber)},
            {"CurrentPercentage", static_cast<int>(Helper::CurrentPercentage)},
            {"ShowIntertisilaAdsNumber", static_cast<int>(Helper::ShowIntertisilaAdsNumber)},
            {"Current_Ball_Skin", static_cast<int>(Helper::Current_Ball_Skin)},
            {"Current_Ball_Type", EscapeNonUtf8(Helper::Current_Ball_Type.value())},
            {"Sound", static_cast<bool>(Helper::Sound)},
            {"Music", static_cast<bool>(Helper::Music)},
            {"Vibration", static_cast<bool>(Helper::Vibration)},
            {"AdsIsLoaded", static_cast<bool>(Helper::AdsIsLoaded)},
        };
    });
    AddStateSection("haptics", [this] {
        auto& h = app_.engine().services().haptics;
        return h ? h->count() : 0;
    });
    AddStateSection("sceneLoads", [this] { return app_.engine().sceneLoadCount(); });
    AddStateSection("IsGameOver", [] { return GameManager::I && GameManager::I->IsGameOver; });
    AddStateSection("IsGameWin", [] { return GameManager::I && GameManager::I->IsGameWin; });
}

// After quit_ is set this does nothing, even when called directly, and a quit set during
// afterFrame ends the loop before the next frame.
void Driver::RunFrames(int n) {
    for (int i = 0; i < n && !quit_; ++i) {
        app_.Frame(kFrameTime);
        if (afterFrame) afterFrame();
    }
}

nlohmann::json Driver::State() {
    Engine& e = app_.engine();
    nlohmann::json j;
    j["frame"] = e.clock().frameCount();
    j["time"] = e.clock().time();
    j["timeScale"] = e.timeScale;
    for (auto& [name, fn] : sections_) {
        // A section that throws becomes null and the rest are still reported.
        try {
            j[name] = fn();
        } catch (const std::exception& ex) {
            j[name] = nullptr;
            Debug::LogErrorf("state section {}: {}", name, ex.what());
        }
    }
    // The log is taken after the sections have run, so an error logged just above appears in this
    // same state. Taking the lines removes them, and the next call starts from there.
    nlohmann::json log = nlohmann::json::array();
    for (auto& l : Debug::TakeLines())
        log.push_back({{"level", LevelName(l.level)}, {"text", l.text}});
    j["log"] = std::move(log);
    return j;
}

// Exceptions pass through to the caller here, unlike in State. With two sections of one name this
// returns the first, while State ends up with the last, so names should be unique.
nlohmann::json Driver::Section(const std::string& name) {
    for (auto& [n, fn] : sections_)
        if (n == name) return fn();
    return nullptr;
}

std::string Driver::Execute(const std::string& raw) {
    // Everything from the first '#' is a comment: "frames 5 # settle" runs as "frames 5". With no
    // '#', find gives npos and substr keeps the whole line.
    std::string line = raw.substr(0, raw.find('#'));
    auto words = Split(line);
    if (words.empty()) return "";
    std::string name = words.front();
    words.erase(words.begin());
    if (name == "state") {
        if (!words.empty()) return "usage: state";
        return "";  // printed by Run, which owns the output stream
    }
    auto it = commands_.find(name);
    if (it == commands_.end()) return "unknown command '" + name + "'";
    return it->second(words);
}

int Driver::Run(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!quit_ && std::getline(script, line)) {
        // Blank and comment lines are counted too, so the number in an error matches the script as
        // an editor shows it.
        ++number;
        std::string error = Execute(line);
        if (!error.empty()) {
            err << "script line " << number << ": " << error << "\n";
            return 2;
        }
        // Execute returns only an error text, so the line is cut and split again in the same way
        // to recognise `state`.
        auto words = Split(line.substr(0, line.find('#')));
        // Texts from the store or the log are escaped already; replace is the last guard.
        if (!words.empty() && words[0] == "state")
            out << State().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n"
                << std::flush;
    }
    return 0;
}

}  // namespace wm
