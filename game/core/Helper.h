// The player's lasting progress and settings, each a typed property over the preference
// store (read on every use, written at once), the per-skin keys, and the process-wide
// rewarded-ready flag with its event. Places that only read a switch or the level shown, or
// set the rewarded-ready flag, use Progress.h; ones that only name a range, SkinRange.h.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "game/core/SkinRange.h"

namespace wm {

class IPrefStore;
// The store of the current engine's services (a memory store, with an error, if none is set).
IPrefStore& Prefs();

// The values one game event changes (a win's counters, a gift and its skin) reach the disk
// together: writes made while one of these lives land in one transaction when it ends.
class StoreTransaction {
  public:
    StoreTransaction();
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

  private:
    IPrefStore& store_;
};

// An integer under a fixed key with a default.
class StoredInt {
  public:
    constexpr StoredInt(const char* key, int def) : key_(key), def_(def) {}
    operator int() const;
    StoredInt& operator=(int v);
    StoredInt& operator=(const StoredInt& o) {
        if (this != &o) *this = static_cast<int>(o);
        return *this;
    }
    // Adds without overflowing (the sum saturates at the integer limits).
    StoredInt& operator+=(int d);
    const char* key() const { return key_; }

  private:
    const char* key_;
    int def_;
};

// An on/off switch stored inverted: 0 (and an absent key) means on.
class StoredSwitch {
  public:
    constexpr explicit StoredSwitch(const char* key) : key_(key) {}
    operator bool() const;
    StoredSwitch& operator=(bool on);
    StoredSwitch& operator=(const StoredSwitch& o) {
        if (this != &o) *this = static_cast<bool>(o);
        return *this;
    }
    const char* key() const { return key_; }

  private:
    const char* key_;
};

class StoredText {
  public:
    constexpr StoredText(const char* key, const char* def) : key_(key), def_(def) {}
    operator std::string() const;
    std::string value() const { return *this; }
    StoredText& operator=(std::string_view v);
    StoredText& operator=(const StoredText& o) {
        if (this != &o) *this = std::string_view(o.value());
        return *this;
    }
    bool operator==(std::string_view v) const { return value() == v; }

  private:
    const char* key_;
    const char* def_;
};

// The rewarded-ready flag: every assignment raises VedioAdsLoaded (when it has subscribers).
class AdsLoadedFlag {
  public:
    operator bool() const;
    AdsLoadedFlag& operator=(bool v);
};

struct Helper {
    static inline Event<> Current_Selected_Item_Change;
    static inline Event<> VedioAdsLoaded;
    static inline const std::string BallSkin = "BallSKin";
    static inline const std::string AnimalSkin = "AnimalSKin";

    static inline StoredInt CurrentLevel{"CurrentLevel", 1};
    static inline StoredInt CurrentLevelNumber{"CurrentLevelNumber", 1};
    static inline StoredInt CurrentPercentage{"CurrentPercentage", 0};
    static inline StoredInt ShowIntertisilaAdsNumber{"ShowIntertisilaAdsNumber", 1};
    static inline StoredInt Current_Ball_Skin{"Current_Ball_Skin", 0};
    static inline StoredText Current_Ball_Type{"Current_Ball_Type", "Reguler_Ball"};
    static inline StoredSwitch Sound{"Sound"};
    static inline StoredSwitch Music{"Music"};
    static inline StoredSwitch Vibration{"Vibration"};
    static inline AdsLoadedFlag AdsIsLoaded;

    // "{0}{1}": the range's name followed by the item number.
    static std::string ItemName(Shop_Item_Type type, int itemNumber);
    // The item-open key prefix of a range (BallSkin or AnimalSkin).
    static const std::string& SkinPrefix(Shop_Item_Type type);

    static bool IsItemOpen(std::string_view Item, std::string_view name);
    static void MakeThisItemOpen(std::string_view Item, std::string_view name);
    static int TotalWatchVideo(std::string_view name);
    static void IncressWatchVideoCount(std::string_view name);

    // Process-wide state back to app start (for tests that run many games in one process).
    static void ResetProcessState();

  private:
    friend class AdsLoadedFlag;
    static inline bool adsIsLoaded = false;
};

}  // namespace wm
