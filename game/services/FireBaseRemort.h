// Remote configuration: fetches the service's values at every scene load, activates them and
// copies the interstitial frequency ("Show_Intertisil_Ads") into the stored progress. Lives
// with its scene; a fetch still in flight at a reload completes all the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Behaviour.h"

namespace wm {

class IRemoteConfig;
enum class TaskOutcome;

class FireBaseRemort : public Behaviour {
  public:
    static inline Ref<FireBaseRemort> I;
    static constexpr const char* kAdsFrequencyKey = "Show_Intertisil_Ads";

    // Set when this instance takes the slot; FatchData fetches only then.
    bool isFatchdependancy = false;

    // Claims the slot and starts a fetch.
    void Awake() override;
    // Starts a fetch (always asking the source); its completion runs on the main thread.
    void FetchDataAsync();
    // Reads the frequency from the client's active values and stores it when it parses.
    static void SetData();
    // A fetch, for scene events.
    void FatchData();

    // A 32-bit signed decimal: surrounding white space and one leading sign allowed. Nothing
    // for anything else (empty, other characters, out of range).
    static std::optional<std::int32_t> ParseInt32(std::string_view text);

  private:
    // Logs the outcome and acts on the client's state of its latest fetch.
    static void FetchComplete(TaskOutcome fetchTask, const std::shared_ptr<IRemoteConfig>& client);
};

}  // namespace wm
