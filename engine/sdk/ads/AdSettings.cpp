/*
 * Turns text settings into AdSettings values, and those values into simulated load and show
 * results. LoadAdSettings passes the file's text to ParseAdSettings, which flattens it into dotted
 * keys for SetAdSetting; ApplyAdOverrides uses the same function, so both sources meet the same
 * checks. On the drawing side, AdOutcomeSource answers a load from its script or falls back to
 * DrawLoadOutcome, which takes numbers from AdRandom. The count and order of those draws shape
 * later results for a given seed.
 */
#include "engine/sdk/ads/AdSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/core/Log.h"

namespace wm::sdk {

const char* NetworkKey(AdNetwork n) {
    switch (n) {
        case AdNetwork::AdMob:
            return "admob";
        case AdNetwork::EngineAds:
            return "engine";
        case AdNetwork::Fb:
            return "fb";
    }
    return "?";
}

const char* KindKey(AdKind k) {
    switch (k) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
    }
    return "?";
}

AdKindSettings& AdNetworkSettings::Kind(AdKind k) {
    switch (k) {
        case AdKind::Banner:
            return banner;
        case AdKind::Interstitial:
            return interstitial;
        case AdKind::Rewarded:
            return rewarded;
    }
    return banner;
}

// The cast lets both overloads share one switch. It holds only while the non-const version picks a
// member and writes nothing.
const AdKindSettings& AdNetworkSettings::Kind(AdKind k) const {
    return const_cast<AdNetworkSettings*>(this)->Kind(k);
}

AdNetworkSettings& AdSettings::Network(AdNetwork n) {
    switch (n) {
        case AdNetwork::AdMob:
            return admob;
        case AdNetwork::EngineAds:
            return engine;
        case AdNetwork::Fb:
            return fb;
    }
    return admob;
}

const AdNetworkSettings& AdSettings::Network(AdNetwork n) const {
    return const_cast<AdSettings*>(this)->Network(n);
}

namespace {

// Fill rates and latencies roughly as the networks behave with test adverts: most loads
// succeed within a second or so, a few fail.
AdNetworkSettings MakeNetwork(double bannerFill, double interFill, double rewardFill, double latMin,
                              double latMax) {
    AdNetworkSettings n;
    for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded}) {
        n.Kind(k).latencyMin = latMin;
        n.Kind(k).latencyMax = latMax;
    }
    n.banner.fill = bannerFill;
    n.interstitial.fill = interFill;
    n.rewarded.fill = rewardFill;
    return n;
}

// One row ties the last part of a key to the member it sets and its inclusive range, so
// SetAdSetting needs no branch per field.
struct Field {
    const char* name;
    double AdKindSettings::*member;
    double lo, hi;
};

// Upper bounds keep every time representable on the schedulers' clocks.
constexpr Field kFields[] = {
    {"fill", &AdKindSettings::fill, 0, 1},
    {"latencyMin", &AdKindSettings::latencyMin, 0, 3600},
    {"latencyMax", &AdKindSettings::latencyMax, 0, 3600},
    {"timeout", &AdKindSettings::timeout, 0, 1},
    {"timeoutAfter", &AdKindSettings::timeoutAfter, -1, 3600},
    {"networkError", &AdKindSettings::networkError, 0, 1},
    {"showFail", &AdKindSettings::showFail, 0, 1},
    {"video", &AdKindSettings::video, 0.1, 3600},
};

constexpr AdNetwork kNetworks[] = {AdNetwork::AdMob, AdNetwork::EngineAds, AdNetwork::Fb};
constexpr AdKind kKinds[] = {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded};

// Empty parts are kept, so "ads..fill" gives "ads", "" and "fill" and later fails as unknown. The
// parts are views into s and stay valid only as long as its text does.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string_view::npos ? p : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return parts;
}

// The whole text must be a number: "0.5x" stops at the x and is refused. The isfinite test is
// needed because from_chars also reads "inf" and "nan". On a false return, out may already have
// been written.
bool ParseDouble(std::string_view v, double& out) {
    if (v.empty()) return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() && std::isfinite(out);
}

bool ParseBool(std::string_view v, bool& out) {
    if (v == "1" || v == "true" || v == "on") return out = true, true;
    if (v == "0" || v == "false" || v == "off") return out = false, true;
    return false;
}

std::optional<AdKind> ParseKind(std::string_view v) {
    for (AdKind k : kKinds)
        if (v == KindKey(k)) return k;
    return std::nullopt;
}

// How specific a key is: "all" parts count less, so a file's general entries go first.
int Specificity(std::string_view key) {
    auto parts = Split(key, '.');
    int score = 0;
    // "ads.all.fill" scores 0, "ads.admob.fill" and "ads.all.banner.fill" score 1, and
    // "ads.admob.banner.fill" scores 2.
    if (parts.size() >= 3 && parts[1] != "all") ++score;
    if (parts.size() == 4 && parts[2] != "all") ++score;
    return score;
}

}  // namespace

AdSettings::AdSettings()
    : admob(MakeNetwork(0.9, 0.85, 0.8, 0.3, 1.2)),
      engine(MakeNetwork(0.85, 0.85, 0.8, 0.4, 1.5)),
      fb(MakeNetwork(0.85, 0.8, 0.8, 0.5, 1.5)),
      enginePlacements{{"Banner_Android", AdKind::Banner},
                       {"Interstitial_Android", AdKind::Interstitial},
                       {"Rewarded_Android", AdKind::Rewarded}} {}

std::string SetAdSetting(AdSettings& s, std::string_view key, std::string_view value) {
    auto parts = Split(key, '.');
    if (parts.size() < 2 || parts[0] != "ads") return fmt::format("unknown key '{}'", key);
    if (parts.size() == 2 && parts[1] == "seed") {
        // The seed is read as an integer because a double cannot hold every whole number above
        // 2^53. A minus sign fails to parse for an unsigned type.
        std::uint64_t seed = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size())
            return fmt::format("'{}' expects a whole number 0 or above, got '{}'", key, value);
        s.seed = seed;
        return {};
    }
    if (parts.size() == 2 && parts[1] == "log") {
        bool on = false;
        if (!ParseBool(value, on)) return fmt::format("'{}' expects 0 or 1, got '{}'", key, value);
        s.log = on;
        return {};
    }
    if (parts.size() != 3 && parts.size() != 4) return fmt::format("unknown key '{}'", key);

    std::vector<AdNetwork> nets;
    for (AdNetwork n : kNetworks)
        if (parts[1] == "all" || parts[1] == NetworkKey(n)) nets.push_back(n);
    std::vector<AdKind> kinds;
    // A three-part key has its field right after the network, so the kind counts as "all":
    // "ads.fb.fill" sets three values, "ads.all.fill" nine.
    std::string_view kindPart = parts.size() == 4 ? parts[2] : std::string_view("all");
    for (AdKind k : kKinds)
        if (kindPart == "all" || kindPart == KindKey(k)) kinds.push_back(k);
    const Field* field = nullptr;
    for (const Field& f : kFields)
        if (parts.back() == f.name) field = &f;
    if (nets.empty() || kinds.empty() || !field) return fmt::format("unknown key '{}'", key);

    double v = 0;
    if (!ParseDouble(value, v)) return fmt::format("'{}' expects a number, got '{}'", key, value);
    if (v < field->lo || v > field->hi)
        return fmt::format("'{}' must be between {} and {}, got {}", key, field->lo, field->hi, v);
    // Writing starts after the last check, so a key covering several networks applies in full or
    // not at all. The two latency limits are not compared here; DrawLoadOutcome copes with a
    // reversed pair.
    for (AdNetwork n : nets)
        for (AdKind k : kinds) s.Network(n).Kind(k).*(field->member) = v;
    return {};
}

std::vector<std::string> ApplyAdOverrides(AdSettings& s, std::span<const std::string> sets) {
    std::vector<std::string> errors;
    for (const std::string& entry : sets) {
        std::string_view e = entry;
        size_t eq = e.find('=');
        // Without an equals sign, substr takes the whole entry as the key, so a bare "ads.fill" is
        // reported rather than skipped. Only the first equals sign splits.
        std::string_view key = e.substr(0, eq);
        if (!key.starts_with("ads.")) continue;
        std::string err = eq == std::string_view::npos ? std::string("expected key=value")
                                                       : SetAdSetting(s, key, e.substr(eq + 1));
        if (err.empty()) continue;
        errors.push_back(fmt::format("--set {}: {}", entry, err));
        Debug::LogError(errors.back());
    }
    return errors;
}

AdSettings ParseAdSettings(std::string_view text, std::string_view source) {
    AdSettings s;
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Debug::LogErrorf("ads settings: {} is not a JSON object; using the defaults", source);
        return s;
    }
    // Flatten to dotted keys so the file and --set share one set of rules.
    std::vector<std::pair<std::string, const nlohmann::json*>> entries;
    auto bad = [&](const std::string& what) {
        Debug::LogErrorf("ads settings: {}: {}", source, what);
    };
    for (auto& [netKey, netVal] : doc.items()) {
        if (netKey == "seed" || netKey == "log") {
            // The entries keep pointers into doc, so doc must stay alive and unchanged until the
            // last loop has run.
            entries.emplace_back("ads." + netKey, &netVal);
            continue;
        }
        if (!netVal.is_object()) {
            entries.emplace_back("ads." + netKey, &netVal);  // reported as unknown or misplaced
            continue;
        }
        for (auto& [k2, v2] : netVal.items()) {
            // Placements are applied at once instead of becoming entries, because their ids are
            // free text and a dot in one would split into extra key parts.
            if (netKey == "engine" && k2 == "placements") {
                if (!v2.is_object()) {
                    bad("'engine.placements' must be an object of id: kind");
                    continue;
                }
                for (auto& [id, kind] : v2.items()) {
                    auto k = kind.is_string() ? ParseKind(kind.get<std::string>()) : std::nullopt;
                    if (!k || id.empty())
                        bad(fmt::format(
                            "placement '{}' needs kind banner, interstitial or rewarded", id));
                    else
                        s.enginePlacements[id] = *k;
                }
                continue;
            }
            if (v2.is_object()) {
                for (auto& [k3, v3] : v2.items())
                    entries.emplace_back(std::string("ads.")
                                             .append(netKey)
                                             .append(".")
                                             .append(k2)
                                             .append(".")
                                             .append(k3),
                                         &v3);
            } else {
                entries.emplace_back(std::string("ads.").append(netKey).append(".").append(k2),
                                     &v2);
            }
        }
    }
    // Take "all" with fill 0.5 and the admob banner with fill 0.9: scores 0 and 2 put the general
    // entry first, so that banner ends at 0.9. Equal scores keep the order in which the JSON was
    // walked, and the later one wins where they overlap.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return Specificity(a.first) < Specificity(b.first);
    });
    for (auto& [key, val] : entries) {
        std::string value;
        // SetAdSetting takes text, so booleans become "1" or "0" and numbers their JSON form. An
        // object leaves the text empty, which SetAdSetting refuses; other types are reported here,
        // even a string such as "0.5".
        if (val->is_boolean())
            value = val->get<bool>() ? "1" : "0";
        else if (val->is_number())
            value = val->dump();
        else if (!val->is_object()) {
            bad(fmt::format("'{}' expects a number", key));
            continue;
        }
        std::string err = SetAdSetting(s, key, value);
        if (!err.empty()) bad(err);
    }
    return s;
}

AdSettings LoadAdSettings(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return AdSettings{};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Debug::LogErrorf("ads settings: cannot read {}; using the defaults", file.string());
        return AdSettings{};
    }
    std::stringstream ss;
    // An empty file gives empty text, which is not valid JSON, so it is reported as malformed,
    // unlike a missing file.
    ss << in.rdbuf();
    return ParseAdSettings(ss.str(), file.string());
}

double AdRandom::Next01() {
    std::lock_guard lock(mu_);
    return rng_.Unit();
}

double AdRandom::Range(double lo, double hi) {
    // The negated test also catches NaN. An empty range returns without a draw, so it does not
    // advance the stream. Next01 takes the lock itself; holding mu_ here as well would deadlock.
    if (!(hi > lo)) return lo;
    return lo + (hi - lo) * Next01();
}

void AdRandom::Reseed(std::uint64_t seed) {
    std::lock_guard lock(mu_);
    rng_.Seed(seed);
}

std::uint64_t NetworkSeed(std::uint64_t seed, AdNetwork n) {
    // Unsigned arithmetic wraps around, so any seed is allowed. The added term differs per
    // network, which gives each a different result for the same seed; the + 1 keeps it non-zero
    // for AdMob, whose value is 0.
    return seed * 0x2545F4914F6CDD1Dull + 0x1000193ull * (static_cast<std::uint64_t>(n) + 1);
}

AdLoadOutcome DrawLoadOutcome(const AdKindSettings& k, AdRandom& rng) {
    AdLoadOutcome o;
    bool loads = rng.Next01() < k.fill;
    o.delay = rng.Range(k.latencyMin, std::max(k.latencyMin, k.latencyMax));
    if (loads) return o;
    double v = rng.Next01();
    // One draw is split into bands. With the default shares 0.1 and 0.15, a v of 0.05 is a
    // timeout, 0.2 a network error and 0.6 no fill. If the shares add up to more than 1, the
    // timeout band stays whole and the network error band is cut short.
    if (v < k.timeout) {
        o.result = AdLoadResult::Timeout;
        o.delay = k.timeoutAfter;
        // A zero or negative timeoutAfter is no usable delay, so callers have to check answers
        // before they schedule anything.
        o.answers = k.timeoutAfter > 0;
    } else if (v < k.timeout + k.networkError) {
        o.result = AdLoadResult::NetworkError;
    } else {
        o.result = AdLoadResult::NoFill;
    }
    return o;
}

bool DrawShowFails(const AdKindSettings& k, AdRandom& rng) { return rng.Next01() < k.showFail; }

AdLoadOutcome AdOutcomeSource::NextLoad(AdKind kind, const AdKindSettings& k) {
    auto it = script_.find(kind);
    // A scripted outcome ignores the settings and takes no random number, so it does not use up
    // draws that later loads would get.
    if (it == script_.end() || it->second.empty()) return DrawLoadOutcome(k, rng_);
    AdLoadOutcome o = it->second.front();
    it->second.pop_front();
    return o;
}

void AdOutcomeSource::Script(AdKind kind, std::vector<AdLoadOutcome> outcomes) {
    auto& q = script_[kind];
    q.insert(q.end(), outcomes.begin(), outcomes.end());
}

}  // namespace wm::sdk
