#pragma once

#include "config/SettingsRecords.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace zelmora {

// The input volume of up to ten capture devices (the console's
// m_microphoneInfo). The capture thread asks for a volume with every
// captured buffer, so the lookup takes no lock: a slot's name is published
// whole, once, and never changes afterwards; its volume is one atomic int.
class MicrophoneVolumeTable {
public:
    // The volume of the first slot whose device contains `device`; 10
    // (unchanged) when the name is empty or no slot matches.
    int GetMicrophoneVolume(const std::string& device) const;
    // Stores into the slot of that device, else into the first free slot;
    // stores nothing when every slot belongs to another device.
    void SetMicrophoneVolume(const std::string& device, int volume);
    std::array<MICROPHONE_INFO, kMicrophoneInfoCount> GetEntries() const;

private:
    // The slot whose device contains the name, or the first free one; -1 when neither.
    int FindSlot(const std::string& device) const;

    struct Slot {
        std::atomic<const std::string*> Device{nullptr};
        std::atomic<int> Volume{0};
    };
    std::array<Slot, kMicrophoneInfoCount> m_slots;
    std::array<std::unique_ptr<const std::string>, kMicrophoneInfoCount> m_names;
    std::mutex m_writerLock;
};

} // namespace zelmora
