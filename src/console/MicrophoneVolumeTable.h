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
    // The volume of the slot whose device is `device`, else of the first
    // slot whose device contains it; 10 (unchanged) when the name is empty
    // or no slot matches.
    int GetMicrophoneVolume(const std::string& device) const;
    // Stores into the slot of that device, else into the first free slot;
    // stores nothing when every slot belongs to another device.
    void SetMicrophoneVolume(const std::string& device, int volume);
    // Start-up's filling from the settings file: each stored device takes
    // the next free slot of its own (a name already there keeps its slot),
    // so a device whose name is part of another's still has its own volume.
    void FillNextSlot(const std::string& device, int volume);
    std::array<MICROPHONE_INFO, kMicrophoneInfoCount> GetEntries() const;

private:
    // The slot of that very name, else the first whose device contains it,
    // else the first free one; -1 when none.
    int FindSlot(const std::string& device) const;
    // Publishes the name of a free slot.
    void TakeSlot(size_t slot, const std::string& device);

    struct Slot {
        std::atomic<const std::string*> Device{nullptr};
        std::atomic<int> Volume{0};
    };
    std::array<Slot, kMicrophoneInfoCount> m_slots;
    std::array<std::unique_ptr<const std::string>, kMicrophoneInfoCount> m_names;
    std::mutex m_writerLock;
};

} // namespace zelmora
