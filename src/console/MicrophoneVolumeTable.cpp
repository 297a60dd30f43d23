/*
 * Maps microphone device names to volumes in fixed slots filled from the front. Readers take no
 * lock: each slot's name pointer is published with release after the string exists, and is read
 * with acquire. Writers serialise on m_writerLock. m_names owns the strings, and a slot is named
 * only while empty.
 */
#include "console/MicrophoneVolumeTable.h"

namespace zelmora {

namespace {
// Returned for an empty or unknown device name.
constexpr int kUnchangedVolume = 10;
}

// A device's own slot wins over a longer name that merely contains it;
// the substring match stays for names stored cut short.
int MicrophoneVolumeTable::FindSlot(const std::string& device) const
{
    // Example with slots ["USB Mic Pro", "USB Mic", free]: "USB Mic" gives 1, and "Mic" gives 0.
    // "Cam" gives 2, the first free slot. A full table with no match gives -1.
    int containing = -1;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const std::string* name = m_slots[i].Device.load(std::memory_order_acquire);
        if (name == nullptr)
            return containing >= 0 ? containing : static_cast<int>(i);
        if (*name == device)
            return static_cast<int>(i);
        if (containing < 0 && name->find(device) != std::string::npos)
            containing = static_cast<int>(i);
    }
    return containing;
}

int MicrophoneVolumeTable::GetMicrophoneVolume(const std::string& device) const
{
    if (device.empty())
        return kUnchangedVolume;
    const int slot = FindSlot(device);
    // The free slot returned for an unknown name still has no name, so it reads as unchanged.
    if (slot < 0 || m_slots[static_cast<size_t>(slot)].Device.load(std::memory_order_acquire) == nullptr)
        return kUnchangedVolume;
    return m_slots[static_cast<size_t>(slot)].Volume.load();
}

void MicrophoneVolumeTable::SetMicrophoneVolume(const std::string& device, int volume)
{
    if (device.empty())
        return;
    std::lock_guard guard(m_writerLock);
    const int found = FindSlot(device);
    if (found < 0)
        return;
    const auto slot = static_cast<size_t>(found);
    // The volume is stored before the name is published, so a reader that sees the name also sees
    // the volume.
    m_slots[slot].Volume.store(volume);
    if (m_slots[slot].Device.load() == nullptr)
        TakeSlot(slot, device);
}

void MicrophoneVolumeTable::FillNextSlot(const std::string& device, int volume)
{
    if (device.empty())
        return;
    std::lock_guard guard(m_writerLock);
    // Only exact names match here; a full table without one drops the entry.
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        const std::string* name = m_slots[slot].Device.load();
        if (name != nullptr && *name != device)
            continue;
        m_slots[slot].Volume.store(volume);
        if (name == nullptr)
            TakeSlot(slot, device);
        return;
    }
}

void MicrophoneVolumeTable::TakeSlot(size_t slot, const std::string& device)
{
    m_names[slot] = std::make_unique<const std::string>(device);
    m_slots[slot].Device.store(m_names[slot].get(), std::memory_order_release);
}

std::array<MICROPHONE_INFO, kMicrophoneInfoCount> MicrophoneVolumeTable::GetEntries() const
{
    // Slots without a device stay default-constructed.
    std::array<MICROPHONE_INFO, kMicrophoneInfoCount> entries;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const std::string* name = m_slots[i].Device.load(std::memory_order_acquire);
        if (name != nullptr)
            entries[i] = MICROPHONE_INFO{*name, m_slots[i].Volume.load()};
    }
    return entries;
}

} // namespace zelmora
