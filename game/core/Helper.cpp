/*
 * Turns each read or assignment of a stored property into a call on the preference store, which
 * Prefs() looks up anew every time. Item-open flags and video counts use the same store, under
 * keys joined from a prefix and a name. The rewarded-ready flag is kept in memory instead, and
 * assigning it notifies the subscribers of its event.
 */
#include "game/core/Helper.h"

#include <fmt/format.h>

#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"

namespace wm {

std::string_view Name(Shop_Item_Type t) {
    switch (t) {
        case Shop_Item_Type::Reguler_Ball:
            return "Reguler_Ball";
        case Shop_Item_Type::Primimum_Ball:
            return "Primimum_Ball";
        case Shop_Item_Type::Reguler_Animal:
            return "Reguler_Animal";
        case Shop_Item_Type::Priminum_Animal:
            return "Priminum_Animal";
    }
    return "Reguler_Ball";
}

bool IsBallRange(Shop_Item_Type t) {
    return t == Shop_Item_Type::Reguler_Ball || t == Shop_Item_Type::Primimum_Ball;
}

IPrefStore& Prefs() {
    if (Engine::HasCurrent())
        if (auto& p = Engine::Current().services().prefs) return *p;
    // One fallback serves the whole process, so values written without a store can still be read
    // back in the same run. The error is logged on the first such call only.
    static MemoryPrefStore fallback;
    static bool warned = false;
    if (!warned) {
        warned = true;
        Debug::LogError("no preference store is set; progress is kept in memory only");
    }
    return fallback;
}

StoredInt::operator int() const { return Prefs().GetInt(key_, def_); }

StoredInt& StoredInt::operator=(int v) {
    Prefs().SetInt(key_, v);
    return *this;
}

StoredInt& StoredInt::operator+=(int d) {
    // The sum is formed in a wider type and then clamped: 2147483647 + 1 stays 2147483647 instead
    // of overflowing.
    long long sum = static_cast<long long>(static_cast<int>(*this)) + d;
    sum = std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max());
    return *this = static_cast<int>(sum);
}

StoredSwitch::operator bool() const { return Prefs().GetInt(key_, 0) == 0; }

StoredSwitch& StoredSwitch::operator=(bool on) {
    Prefs().SetInt(key_, on ? 0 : 1);
    return *this;
}

StoredText::operator std::string() const { return Prefs().GetString(key_, def_); }

StoredText& StoredText::operator=(std::string_view v) {
    Prefs().SetString(key_, v);
    return *this;
}

AdsLoadedFlag::operator bool() const { return Helper::adsIsLoaded; }

AdsLoadedFlag& AdsLoadedFlag::operator=(bool v) {
    Helper::adsIsLoaded = v;
    // The flag is set before the event is raised, so a subscriber that reads it sees the new
    // value.
    if (Helper::VedioAdsLoaded.HasSubscribers()) Helper::VedioAdsLoaded.Invoke();
    return *this;
}

std::string Helper::ItemName(Shop_Item_Type type, int itemNumber) {
    return fmt::format("{}{}", Name(type), itemNumber);
}

const std::string& Helper::SkinPrefix(Shop_Item_Type type) {
    return IsBallRange(type) ? BallSkin : AnimalSkin;
}

bool Helper::IsItemOpen(std::string_view Item, std::string_view name) {
    // Only a stored 1 counts as open. The two parts are joined without a separator: "BallSKin" and
    // "Reguler_Ball3" give the key "BallSKinReguler_Ball3".
    return Prefs().GetInt(std::string(Item) + std::string(name), 0) == 1;
}

void Helper::MakeThisItemOpen(std::string_view Item, std::string_view name) {
    Prefs().SetInt(std::string(Item) + std::string(name), 1);
}

int Helper::TotalWatchVideo(std::string_view name) {
    return Prefs().GetInt("Video" + std::string(name), 0);
}

void Helper::IncressWatchVideoCount(std::string_view name) {
    int n = TotalWatchVideo(name);
    // At the largest int the count stays where it is, since one more would overflow.
    if (n < std::numeric_limits<int>::max()) ++n;
    Prefs().SetInt("Video" + std::string(name), n);
}

void Helper::ResetProcessState() {
    Current_Selected_Item_Change.Clear();
    VedioAdsLoaded.Clear();
    // Written directly rather than through AdsIsLoaded, so the reset raises no event.
    adsIsLoaded = false;
}

// The store is bound once here, so the commit reaches the store that began the batch. That store
// must outlive the transaction.
StoreTransaction::StoreTransaction() : store_(Prefs()) { store_.BeginBatch(); }
StoreTransaction::~StoreTransaction() { store_.CommitBatch(); }

}  // namespace wm
