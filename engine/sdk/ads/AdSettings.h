// How the ad network stand-ins behave: fill rate, latency and failure modes per network and
// per kind of advert, the seeded random source behind every draw, and the settings file
// (<data-dir>/ads.json) with its `--set ads.<network>.<kind>.<field>=<value>` overrides.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Rng.h"
#include "engine/sdk/ads/AdTypes.h"

namespace wm::sdk {

// Behaviour of one kind of advert on one network. Probabilities are 0..1, times seconds.
struct AdKindSettings {
    double fill = 0.85;         // probability that a load succeeds
    double latencyMin = 0.3;    // a load answers after a uniform draw in [min, max]
    double latencyMax = 1.5;    // (a max below min is read as min)
    double timeout = 0.1;       // share of failed loads that time out instead of answering
    double timeoutAfter = 8.0;  // when a timed-out load reports its error; <= 0: never answers
    double networkError =
        0.15;                // share of failed loads reported as a network error (rest: no fill)
    double showFail = 0.02;  // probability that showing a loaded advert fails
    double video = 5.0;      // length of a rewarded video's countdown
};

struct AdNetworkSettings {
    AdKindSettings banner, interstitial, rewarded;
    AdKindSettings& Kind(AdKind k);
    const AdKindSettings& Kind(AdKind k) const;
};

// Everything the three stand-ins read. Default-constructed = the realistic defaults.
struct AdSettings {
    AdSettings();
    std::uint64_t seed = 1;  // each network draws from its own stream derived from it
    bool log = true;         // the stand-ins write one debug line per request and result
    AdNetworkSettings admob, engine, fb;
    // Placements the engine network knows for this game, by id (as set up with the network).
    std::map<std::string, AdKind> enginePlacements;

    AdNetworkSettings& Network(AdNetwork n);
    const AdNetworkSettings& Network(AdNetwork n) const;
};

// Sets one value by dotted key: "ads.seed", "ads.log", or "ads.<net>[.<kind>].<field>" where
// <net> is admob|engine|fb|all, <kind> banner|interstitial|rewarded|all (omitted = all) and
// <field> a member of AdKindSettings. Returns an error text, empty on success; a rejected
// value (unknown key, not a number, out of range) leaves the settings unchanged.
std::string SetAdSetting(AdSettings& s, std::string_view key, std::string_view value);

// Applies "key=value" strings in order (later ones win). Entries whose key does not start
// with "ads." belong to other modules and are skipped. Returns one error text per bad entry
// and writes each to the error log.
std::vector<std::string> ApplyAdOverrides(AdSettings& s, std::span<const std::string> sets);

// Reads the settings file: a missing file gives the defaults silently; a malformed file logs
// one error line and gives the defaults; unknown or bad entries log an error each and are
// skipped. Entries for "all" are applied before more specific ones.
AdSettings LoadAdSettings(const std::filesystem::path& file);
// The same for JSON text already read; `source` names it in error lines.
AdSettings ParseAdSettings(std::string_view json, std::string_view source);

// The engine's Rng behind a lock: the networks draw from their own threads.
class AdRandom {
  public:
    explicit AdRandom(std::uint64_t seed) : rng_(seed) {}
    double Next01();  // uniform in [0, 1)
    double Range(double lo, double hi);
    void Reseed(std::uint64_t seed);

  private:
    std::mutex mu_;
    Rng rng_;
};

// The seed of one network's stream, derived from the settings' seed.
std::uint64_t NetworkSeed(std::uint64_t seed, AdNetwork n);

enum class AdLoadResult { Loaded, NoFill, NetworkError, Timeout };

// What one load request will do, drawn when it is made.
struct AdLoadOutcome {
    AdLoadResult result = AdLoadResult::Loaded;
    double delay = 0;     // seconds until the answer
    bool answers = true;  // false: the request never answers (a timeout with timeoutAfter <= 0)
};
AdLoadOutcome DrawLoadOutcome(const AdKindSettings& k, AdRandom& rng);
// True when a show of a loaded advert is to fail.
bool DrawShowFails(const AdKindSettings& k, AdRandom& rng);

// Where an SDK's outcomes come from: scripted outcomes first (a test's or the driver's
// exact sequence), then random draws. Not thread-safe; each SDK calls it under its lock.
class AdOutcomeSource {
  public:
    explicit AdOutcomeSource(std::uint64_t seed) : rng_(seed) {}
    AdLoadOutcome NextLoad(AdKind kind, const AdKindSettings& k);
    bool NextShowFails(const AdKindSettings& k) { return DrawShowFails(k, rng_); }
    void Script(AdKind kind, std::vector<AdLoadOutcome> outcomes);

  private:
    AdRandom rng_;
    std::map<AdKind, std::deque<AdLoadOutcome>> script_;
};

}  // namespace wm::sdk
