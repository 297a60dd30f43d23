/*
 * Plays an A-law payload as fixed-size packets on a LoopThread. A payload is installed from a wave
 * file or from bytes, and Start sets the first due time. Each RunPass sends at most one packet
 * once its due time has passed, then advances the schedule with NextDueTime. The packet is copied
 * out under m_lock and sent without it. m_generation, raised by every start, stop, load or free,
 * lets CommitPacket drop a send that such a change overtook. SetPaceEventIfDue lets an outside
 * timer wake the thread, and running maxima record wait, send and pass times.
 */
#include "media/WaveFileReader.h"

#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/RealTimePriority.h"
#include "platform/RiffWaveFile.h"
#include "platform/ThreadIdText.h"
#include "platform/TickCount.h"
#include "runtime/ReportErrorThread.h"

#include <climits>
#include <exception>

namespace zelmora {

namespace {

constexpr int kGranuleBytes = 160; // 10 ms of 16-bit PCM at 8000 samples/s
// The adaptive schedule runs this far ahead once, at packet 10, so that the
// stations' jitter buffers fill; and 2 us a packet until packet 1500.
constexpr int64_t kAdaptiveLeadUs = 15'000;
constexpr int64_t kAdaptiveTrimUs = 2;
constexpr int64_t kAdaptiveLeadPacket = 10;
constexpr int64_t kAdaptiveTrimEnd = 1500;

void RaiseTo(std::atomic<int64_t>& maximum, int64_t value)
{
    if (value > maximum.load())
        maximum = value;
}

// The A-law payload of an 8 kHz 16-bit mono PCM wave file; empty when the
// file cannot be used. A tail shorter than 10 ms is dropped.
std::vector<uint8_t> LoadALawPayload(const std::string& fileName, const G711Codec& codec)
{
    RiffWaveFile wave;
    if (!wave.Load(fileName))
        return {};
    const WaveFormat& format = wave.Format();
    if (format.FormatTag != 1 || format.Channels != 1 || format.SamplesPerSec != 8000 || format.BitsPerSample != 16)
        return {};
    const std::vector<uint8_t>& data = wave.Data();
    // A file under 160 bytes holds no whole granule, so the payload is empty.
    if (data.size() < kGranuleBytes || data.size() > INT_MAX)
        return {};

    // Example: 1000 bytes keep 960 (six granules), which give 480 samples and 480 A-law bytes.
    const size_t pcmBytes = data.size() / kGranuleBytes * kGranuleBytes;
    std::vector<int16_t> samples(pcmBytes / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
    std::vector<uint8_t> payload(samples.size());
    int length = static_cast<int>(payload.size());
    if (codec.Encode(samples.data(), static_cast<int>(pcmBytes), payload.data(), length) != 0)
        return {};
    payload.resize(static_cast<size_t>(length));
    return payload;
}

} // namespace

WaveFileReader::WaveFileReader(Clock clock)
    : LoopThread(WaitTimeout), m_clock(std::move(clock))
{
    Codec.Law = G711_ALAW;
    m_waitStarted = GetMicroseconds();
    // Room for a 20 ms packet, so that playing allocates nothing.
    m_packet.reserve(160);
}

WaveFileReader::~WaveFileReader()
{
    // The loop thread is stopped before the members go, so no pass runs on a destroyed reader.
    LoopThread::Stop();
}

void WaveFileReader::Resume()
{
    LoopThread::Start();
}

void WaveFileReader::SetPaceEvent()
{
    Wake();
}

int64_t WaveFileReader::SetPaceEventIfDue()
{
    int64_t wait = 0;
    {
        // The timer runs above the owner's thread and must not wait for it:
        // while the owner holds the lock, the pass decides for itself.
        std::unique_lock guard(m_lock, std::try_to_lock);
        if (guard.owns_lock()) {
            if (!Active || PacketIndex >= PacketCount)
                return NothingDue;
            // With an empty payload, wait stays 0 and the thread is woken, so its pass can clear
            // Active and report the end. A busy lock also leaves wait at 0.
            if (!Payload.empty())
                wait = m_dueTime - GetMicroseconds();
        }
    }
    if (wait > 0)
        return wait;
    Wake();
    return NothingDue;
}

int64_t WaveFileReader::GetMicroseconds() const
{
    return m_clock ? m_clock() : MonotonicMicroseconds();
}

int WaveFileReader::NextWaitMs() const
{
    return IsActive() ? WaitTimeout : -1;
}

bool WaveFileReader::IsActive() const
{
    std::lock_guard guard(m_lock);
    return Active;
}

void WaveFileReader::OnThreadStart()
{
    WriteDebugOutput("WaveFileReader Thread ID:" + CurrentThreadIdText());
    RequestRealTimePriority(RealTimeRank::Pacing);
}

void WaveFileReader::PrepaidPayload()
{
    try {
        {
            std::lock_guard guard(m_lock);
            Payload.clear();
            PacketIndex = 0;
            // The old payload is dropped and the generation raised before the file is read, so a
            // pass already under way cannot commit against it.
            ++m_generation;
        }
        // A failed load installs an empty payload while PacketCount keeps its earlier value, which
        // TakeDuePacket handles.
        InstallPayload(LoadALawPayload(FileName, Codec));
    } catch (const std::exception& error) {
        ReportException("WaveFileReader::PrepaidPayload", __LINE__, error.what());
    }
}

void WaveFileReader::PrepaidPayload(const uint8_t* alaw, int length)
{
    try {
        std::vector<uint8_t> payload;
        if (alaw != nullptr && length > 0)
            payload.assign(alaw, alaw + length);
        InstallPayload(std::move(payload));
    } catch (const std::exception& error) {
        ReportException("WaveFileReader::PrepaidPayload", __LINE__, error.what());
    }
}

void WaveFileReader::InstallPayload(std::vector<uint8_t> payload)
{
    std::lock_guard guard(m_lock);
    Payload = std::move(payload);
    PacketIndex = 0;
    ++m_generation;
    // Example: 20 ms gives 20 / 10 × 80 = 160 bytes; 25 ms also gives 160, because the interval is
    // floored to whole 10 ms.
    PacketSize = Interval / 10 * 80;
    // An interval under 10 ms gives no whole packet; nothing is then played.
    if (PacketSize <= 0)
        PacketCount = 0;
    else if (!Payload.empty())
        PacketCount = static_cast<int>(Payload.size()) / PacketSize;
}

void WaveFileReader::SetInterval(int intervalMs)
{
    std::lock_guard guard(m_lock);
    Interval = intervalMs;
}

void WaveFileReader::SetLoop(bool loop)
{
    std::lock_guard guard(m_lock);
    Loop = loop;
}

void WaveFileReader::Start()
{
    bool nothingToPlay = false;
    {
        std::lock_guard guard(m_lock);
        // Index equal to count, including both 0, means nothing is left, so the end is reported at
        // once without starting.
        if (PacketIndex == PacketCount) {
            Active = false;
            nothingToPlay = true;
        } else {
            ResetMaxima();
            PacketIndex = 0;
            m_sentCount = 0;
            m_dueTime = FirstDueTime(GetMicroseconds());
            Active = true;
            ++m_generation;
        }
    }
    // OnWavePlayDone runs after the lock is released, on the caller's thread.
    if (nothingToPlay && OnWavePlayDone)
        OnWavePlayDone();
    else
        Wake();
}

int64_t WaveFileReader::FirstDueTime(int64_t now) const
{
    const int64_t phase = StartPhase;
    const int64_t interval = int64_t{Interval} * 1000;
    if (phase < 0 || interval <= 0)
        return now;
    // Waits until the clock matches StartPhase modulo the interval, and the second modulo keeps a
    // negative difference in range. Example: interval 20000, phase 5000, now 123000: (−118000 %
    // 20000) = −18000, plus 20000 gives 2000, so the packet is due at 125000.
    const int64_t wait = ((phase - now) % interval + interval) % interval;
    return now + wait;
}

void WaveFileReader::Stop()
{
    std::lock_guard guard(m_lock);
    Active = false;
    PacketIndex = 0;
    ++m_generation;
}

void WaveFileReader::FreeResource()
{
    try {
        std::lock_guard guard(m_lock);
        Payload.clear();
        Payload.shrink_to_fit();
        // Rewound too, so that a Start without a new payload reports the end
        // instead of waiting for packets that are gone.
        PacketIndex = 0;
        PacketSize = 0;
        PacketCount = 0;
        ++m_generation;
    } catch (const std::exception& error) {
        ReportException("WaveFileReader::FreeResource", __LINE__, error.what());
    }
}

int64_t WaveFileReader::NextDueTime(int64_t sent, int64_t due, int64_t now, int64_t intervalUs, bool fixedPacing)
{
    // The value returned is the next packet's due time. With fixed pacing the first one is one
    // interval after now, and later ones follow on a strict grid.
    if (fixedPacing)
        return sent == 0 ? now + intervalUs : due + intervalUs;
    if (sent == 0)
        return now + intervalUs - kAdaptiveTrimUs;
    // Example at 20 ms: when the eleventh packet is taken (sent is 10), the next one is due 5000
    // us after it, which moves the rest of the schedule 15 ms ahead.
    if (sent == kAdaptiveLeadPacket)
        return due + intervalUs - kAdaptiveLeadUs;
    if (sent < kAdaptiveTrimEnd)
        return due + intervalUs - kAdaptiveTrimUs;
    // From packet 1500 on, packets are spaced exactly one interval apart.
    return due + intervalUs;
}

void WaveFileReader::RunPass()
{
    const int64_t woken = GetMicroseconds();
    bool playDone = false;
    try {
        uint64_t generation = 0;
        // CommitPacket advances the index only if nothing reset the play while the packet was
        // being sent. A failed send leaves the index unchanged.
        if (TakeDuePacket(woken, generation, playDone) && SendPacket())
            playDone = CommitPacket(generation);
        std::lock_guard guard(m_lock);
        if (Active)
            RaiseTo(fullRunTime, GetMicroseconds() - woken);
    } catch (const std::exception& error) {
        ReportPassFailure(error.what());
    }
    try {
        // The end is reported outside the lock, so the handler may start, stop or load.
        if (playDone && OnWavePlayDone)
            OnWavePlayDone();
    } catch (const std::exception& error) {
        ReportPassFailure(error.what());
    }
    m_waitStarted = GetMicroseconds();
}

bool WaveFileReader::TakeDuePacket(int64_t woken, uint64_t& generation, bool& playDone)
{
    std::lock_guard guard(m_lock);
    if (Active) {
        // The second maximum is read after the lock is taken, so the difference between the two
        // includes the wait for the lock.
        RaiseTo(maxWatingTime, woken - m_waitStarted);
        RaiseTo(maxWatingTime2, GetMicroseconds() - m_waitStarted);
    }
    if (!Active || PacketIndex >= PacketCount)
        return false;
    if (Payload.empty()) {
        // An earlier payload's count survived a failed load.
        Active = false;
        playDone = true;
        return false;
    }
    if (GetMicroseconds() < m_dueTime)
        return false;
    // The maxima restart with each play from the first packet, and each loop counts as a new play.
    if (PacketIndex == 0)
        ResetMaxima();
    // The schedule advances when a packet is taken, not when it is committed, so a failed send
    // does not shift the later packets.
    m_dueTime = NextDueTime(m_sentCount, m_dueTime, GetMicroseconds(), int64_t{Interval} * 1000, FixedPacing);
    const auto first = Payload.begin() + static_cast<ptrdiff_t>(PacketIndex) * PacketSize;
    // Copied, so the send works on bytes that a concurrent load cannot free.
    m_packet.assign(first, first + PacketSize);
    generation = m_generation;
    return true;
}

bool WaveFileReader::SendPacket()
{
    try {
        const int64_t sendStarted = GetMicroseconds();
        if (OnSendWaveData)
            OnSendWaveData(m_packet.data(), static_cast<int>(m_packet.size()));
        RaiseTo(maxSendTime, GetMicroseconds() - sendStarted);
        return true;
    } catch (const std::exception& error) {
        // The packet goes again at its next due time.
        ReportPassFailure(error.what());
        return false;
    }
}

bool WaveFileReader::CommitPacket(uint64_t generation)
{
    std::lock_guard guard(m_lock);
    // A start, stop or load while the packet was out has set the play anew.
    if (generation != m_generation || !Active)
        return false;
    ++PacketIndex;
    ++m_sentCount;
    if (PacketIndex < PacketCount)
        return false;
    // A looping play rewinds but keeps m_sentCount, so the adaptive lead is taken only once.
    if (Loop) {
        PacketIndex = 0;
        return false;
    }
    Active = false;
    return true;
}

void WaveFileReader::ResetMaxima()
{
    maxWatingTime = 0;
    maxWatingTime2 = 0;
    maxSendTime = 0;
    fullRunTime = 0;
}

void WaveFileReader::ReportPassFailure(const std::string& message)
{
    // A send that fails on every packet would otherwise write a line every interval.
    if (const auto entry = m_passFailures.Admit(message))
        ReportException("WaveFileReader::Execute", __LINE__, *entry);
}

void WaveFileReader::ReportException(const char* function, int line, const std::string& message) const
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), function, line, message);
    else
        WriteDebugOutput(std::string(function) + ": " + message);
}

} // namespace zelmora
