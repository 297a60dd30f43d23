/*
 * Tests how InspectMicrophoneSource turns a source text into a device index, once against the fake
 * backend and once against the ALSA test configuration. The Inspect helper writes the text and a
 * starting index into the customer info, runs the inspection and reads the index back, so a failed
 * search shows up as an unchanged index.
 */
#include "SessionHarness.h"

#include "support/AlsaTestConfig.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

bool Inspect(CallSession& session, const std::string& source, int& index)
{
    Probe::CustomerInfo(session).MicrophoneSource = source;
    Probe::CustomerInfo(session).MicrophoneDevice = index;
    const bool found = Probe::InspectMicrophoneSource(session);
    index = Probe::CustomerInfo(session).MicrophoneDevice;
    return found;
}

} // namespace

// The fake sound system lists "default" and "mic".
TEST(InspectMicrophoneSource, TakesTheFirstDeviceWhoseNameOccursInTheSource)
{
    struct Case {
        std::string source;
        bool found;
        int index;
    };
    // "default mic" gives 0 because "default" comes first in the list; "Mic" fails, since the
    // match is case-sensitive; on a failure the index stays 7.
    for (const Case& c : {Case{"mic", true, 1}, Case{"USB mic (2)", true, 1}, Case{"default mic", true, 0},
                          Case{"Mic", false, 7}, Case{"", false, 7}}) {
        SCOPED_TRACE(c.source);
        // A fresh harness for each case keeps the customer info of one case from reaching the
        // next.
        SessionHarness h;
        int index = 7;
        EXPECT_EQ(Inspect(*h.session, c.source, index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

TEST(InspectMicrophoneSource, FindsADeviceOfTheAlsaList)
{
    UseAlsaTestConfig();
    SessionHarness h;
    CallSession::Wiring wiring = h.MakeWiring(1);
    // The ALSA backend replaces the fake one before the session is built, since the session takes
    // its backend from the wiring.
    wiring.Audio = &AlsaAudioBackend::Instance();
    CallSession session(std::move(wiring));
    const int expected = AlsaDeviceIndex("knownsignal");
    ASSERT_GE(expected, 0);

    int index = -1;
    EXPECT_TRUE(Inspect(session, "the knownsignal capture", index));
    EXPECT_EQ(index, expected);
}
