#pragma once

#include <cstdint>
#include <string>

namespace zelmora {

// One keyed timer entry: the owner's index and key, handed back when the
// entry falls due at ExpireTime (milliseconds or seconds on ZoneTimeData, by
// timer class).
class TimerParameter {
public:
    void SetIndex(int32_t index) { Index = index; }
    void SetKey(const std::string& key) { Key = key; }
    void SetExpireTime(int64_t expireTime) { ExpireTime = expireTime; }
    int32_t GetIndex() const { return Index; }
    const std::string& GetKey() const { return Key; }
    int64_t GetExpireTime() const { return ExpireTime; }

private:
    int32_t Index = -1;
    std::string Key;
    int64_t ExpireTime = -1;
};

// SipTimer's entries and those of CommonTimerA and BillingTimer share one shape.
using SipTimerParameter = TimerParameter;
using BillingTimerParameter = TimerParameter;

} // namespace zelmora
