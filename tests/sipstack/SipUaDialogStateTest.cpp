/*
 * Tests SipUaDialogState, the per-call record of dialog identifiers, route and Via sets, branch,
 * RTP peer, media counters and transport addresses. ExpectInitial lists every getter's starting
 * value, so a fresh object and a cleared one are checked against the same list. Further tests
 * cover counters, route splitting, branch generation, the RTP peer pair, and reads running
 * alongside writes from several threads.
 */
#include "sipstack/SipUaDialogState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace zelmora;

namespace {

void ExpectInitial(const SipUaDialogState& dialog)
{
    for (const std::string& text :
         {dialog.GetCallID(), dialog.GetLocalTag(), dialog.GetRemoteTag(), dialog.GetLocalUri(),
          dialog.GetLocalContact(), dialog.GetRemoteUri(), dialog.GetRemoteTarget(), dialog.GetBranch(),
          dialog.GetViaSet(), dialog.GetRemoteRtpAddress(), dialog.GetRemoteAddress(), dialog.GetLocalAddress(),
          dialog.GetCustomerNO()})
        EXPECT_EQ(text, "");
    EXPECT_EQ(dialog.GetRouteCount(), 0);
    EXPECT_EQ(dialog.GetLocalCSeq(), 0);
    EXPECT_EQ(dialog.GetRemoteCSeq(), 0);
    EXPECT_EQ(dialog.GetRemoteRtpPort(), 0);
    // Payload type is the one getter here whose starting value is neither zero nor empty: 255.
    EXPECT_EQ(dialog.GetPayloadType(), 255);
    EXPECT_EQ(dialog.GetTelephoneEvent(), 0);
    EXPECT_EQ(dialog.GetTelephoneEventPayload(), 0);
    EXPECT_EQ(dialog.GetToneTimestamp(), 0u);
    EXPECT_EQ(dialog.GetSentPackets(), 0);
    EXPECT_EQ(dialog.GetReceivedPackets(), 0);
    EXPECT_EQ(dialog.GetFirstToneTime(), 0);
    EXPECT_EQ(dialog.GetLastRtpTime(), 0);
    EXPECT_EQ(dialog.GetLastRtpSendTick(), 0);
    EXPECT_EQ(dialog.GetRtpResume(), 0);
    EXPECT_EQ(dialog.GetRemotePort(), 0);
    EXPECT_EQ(dialog.GetLocalPort(), 0);
    EXPECT_EQ(dialog.GetMonitor(), 0);
}

// A branch is the z9hG4bK prefix followed by exactly 16 lowercase hex digits, 7 + 16 = 23
// characters. Uppercase hex fails this check.
bool IsBranch(const std::string& branch)
{
    return branch.size() == 23 && branch.starts_with("z9hG4bK") &&
           branch.find_first_not_of("0123456789abcdef", 7) == std::string::npos;
}

} // namespace

TEST(SipUaDialogState, NewAndClearedInstancesAreAlike)
{
    SipUaDialogState dialog;
    ExpectInitial(dialog);

    dialog.SetCallID("c1");
    dialog.SetLocalTag("l1");
    dialog.SetRemoteTag("r1");
    dialog.SetLocalCSeq(7);
    dialog.SetRemoteCSeq(9);
    dialog.SetRouteSet("<sip:a>\r\n<sip:b>");
    dialog.SetViaSet("SIP/2.0/UDP h");
    dialog.NewBranch();
    dialog.SetRemoteRtpAddress("10.0.0.9");
    dialog.SetRemoteRtpPort(4000);
    dialog.SetPayloadType(8);
    dialog.SetTelephoneEvent(1);
    dialog.SetTelephoneEventPayload(101);
    dialog.SetToneTimestamp(5);
    dialog.IncSentPackets();
    dialog.IncReceivedPackets();
    dialog.SetFirstToneTime(3);
    dialog.SetLastRtpTime(4);
    dialog.SetLastRtpSendTick(6);
    dialog.SetRtpResume(1);
    dialog.SetRemoteAddress("10.0.0.9");
    dialog.SetRemotePort(5060);
    dialog.SetLocalAddress("10.0.0.1");
    dialog.SetLocalPort(3092);
    dialog.SetMonitor(1);
    dialog.SetCustomerNO("1001");
    // Clear runs after every field has been set, including a generated branch and bumped counters,
    // so any field Clear misses shows up against ExpectInitial.
    dialog.Clear();
    ExpectInitial(dialog);
}

TEST(SipUaDialogState, CountersCountFromAClearedInstance)
{
    SipUaDialogState dialog;
    // Counters restart from zero after Clear rather than from the value set before: without the
    // reset, 41 would become 42.
    dialog.SetSentPackets(41);
    dialog.Clear();
    dialog.IncSentPackets();
    dialog.IncReceivedPackets();
    dialog.IncLocalCSeq();
    EXPECT_EQ(dialog.GetSentPackets(), 1);
    EXPECT_EQ(dialog.GetReceivedPackets(), 1);
    EXPECT_EQ(dialog.GetLocalCSeq(), 1);
}

TEST(SipUaDialogState, RouteAndViaSets)
{
    SipUaDialogState dialog;
    // The trailing CRLF does not add an empty third route. GetRoute returns an empty string for
    // any index outside 0..count-1, negative ones included.
    dialog.SetRouteSet("<sip:p1;lr>\r\n<sip:p2;lr>\r\n");
    EXPECT_EQ(dialog.GetRouteCount(), 2);
    EXPECT_EQ(dialog.GetRoute(0), "<sip:p1;lr>");
    EXPECT_EQ(dialog.GetRoute(1), "<sip:p2;lr>");
    EXPECT_EQ(dialog.GetRoute(2), "");
    EXPECT_EQ(dialog.GetRoute(-1), "");
    // A lone CR and a lone LF each split routes as well, so "a\rb\nc" holds three.
    dialog.SetRouteSet("a\rb\nc");
    EXPECT_EQ(dialog.GetRouteCount(), 3);
    dialog.SetRouteSet("");
    EXPECT_EQ(dialog.GetRouteCount(), 0);

    dialog.SetViaSet("SIP/2.0/UDP a;branch=z9hG4bK1\r\nSIP/2.0/UDP b;branch=z9hG4bK2");
    // The Via set comes back with a CRLF after its last line even though the input had none there.
    EXPECT_EQ(dialog.GetViaSet(), "SIP/2.0/UDP a;branch=z9hG4bK1\r\nSIP/2.0/UDP b;branch=z9hG4bK2\r\n");
}

TEST(SipUaDialogState, BranchDependsOnItsInputsOnly)
{
    // MakeBranch depends only on its six arguments: equal inputs give equal branches, and changing
    // one number or one text changes the branch.
    const std::string branch = SipUaDialogState::MakeBranch(-3, "lt", "rt", "2024/1/2 03:04:05", -17, "rnd");
    EXPECT_TRUE(IsBranch(branch)) << branch;
    EXPECT_EQ(SipUaDialogState::MakeBranch(-3, "lt", "rt", "2024/1/2 03:04:05", -17, "rnd"), branch);
    EXPECT_NE(SipUaDialogState::MakeBranch(-3, "lt", "rt", "2024/1/2 03:04:05", -16, "rnd"), branch);
    EXPECT_NE(SipUaDialogState::MakeBranch(-3, "lt", "rt", "2024/1/2 03:04:05", -17, "rne"), branch);
    // Inputs are joined without a separator.
    EXPECT_EQ(SipUaDialogState::MakeBranch(1, "ab", "", "", 0, ""), SipUaDialogState::MakeBranch(1, "a", "b", "", 0, ""));
}

TEST(SipUaDialogState, FreshBranchesDifferEvenWithEqualInputs)
{
    SipUaDialogState dialog;
    // Two NewBranch calls on an unchanged object must still give different, well-formed branches.
    dialog.NewBranch();
    const std::string first = dialog.GetBranch();
    dialog.NewBranch();
    EXPECT_TRUE(IsBranch(first)) << first;
    EXPECT_TRUE(IsBranch(dialog.GetBranch()));
    EXPECT_NE(dialog.GetBranch(), first);
}

TEST(SipUaDialogState, RtpPeerAddressAndPort)
{
    SipUaDialogState dialog;
    dialog.SetRemoteRtpAddress("0.0.0.0");
    EXPECT_EQ(dialog.GetRemoteRtpAddress(), "0.0.0.0");
    dialog.SetRemoteRtpPort(13050);
    dialog.SetRemoteRtpAddress("192.168.1.20");
    EXPECT_EQ(dialog.GetRemoteRtpAddress(), "192.168.1.20");
    EXPECT_EQ(dialog.GetRemoteRtpPort(), 13050);
    const SipUaDialogState::RtpPeer peer = dialog.GetRemoteRtpPeer();
    EXPECT_TRUE(peer.hasAddress);
    EXPECT_EQ(peer.address, 0xC0A80114u);
    EXPECT_EQ(peer.port, 13050);
    // A host name instead of a dotted address empties the stored address but leaves the port
    // alone.
    dialog.SetRemoteRtpAddress("station.local");
    EXPECT_EQ(dialog.GetRemoteRtpAddress(), "");
    EXPECT_EQ(dialog.GetRemoteRtpPort(), 13050);
}

// RTP threads replace the peer and bump counters while others read: readers
// see whole (address, port) pairs and whole texts, never a mix.
TEST(SipUaDialogState, ConcurrentReadersSeeWholeValues)
{
    SipUaDialogState dialog;
    // The starting peer already satisfies what the readers check: address minus 0x0A000000 equals
    // the port (1 and 1).
    dialog.SetRemoteRtpPeer({true, 0x0A000001, 1});
    std::atomic<bool> stop{false};
    std::atomic<int> mixedPairs{0};
    constexpr int kWrites = 20000;

    std::vector<std::thread> threads;
    threads.emplace_back([&] { // RTP receive thread
        for (int i = 0; i < kWrites; ++i) {
            // n alternates 1, 2, 1, and each write keeps the address's low part equal to the port.
            // A read that mixes the fields of two writes therefore breaks that equality.
            const auto n = static_cast<uint16_t>(i % 2 + 1);
            dialog.SetRemoteRtpPeer({true, 0x0A000000u + n, n});
            dialog.SetLastRtpTime(i);
            dialog.IncReceivedPackets();
        }
    });
    threads.emplace_back([&] { // owner thread: dialog texts
        for (int i = 0; i < kWrites / 10; ++i) {
            dialog.SetCallID(i % 2 ? "call-one" : "call-two");
            dialog.SetRemoteTag(i % 2 ? "tag-one" : "tag-two");
            dialog.SetRouteSet(i % 2 ? "a\r\nb" : "c");
            dialog.IncLocalCSeq();
            dialog.NewBranch();
        }
    });
    for (int reader = 0; reader < 3; ++reader) {
        threads.emplace_back([&] { // media senders, SIP receive thread, window thread
            while (!stop) {
                const SipUaDialogState::RtpPeer peer = dialog.GetRemoteRtpPeer();
                // A mismatch here means the address and port came from different writes.
                if (peer.address - 0x0A000000u != peer.port)
                    ++mixedPairs;
                dialog.IncSentPackets();
                dialog.SetLastRtpSendTick(dialog.GetLastRtpSendTick() + 1);
                const std::string callId = dialog.GetCallID();
                if (callId != "call-one" && callId != "call-two" && !callId.empty())
                    ++mixedPairs;
                (void)dialog.GetRoute(0);
                (void)dialog.GetBranch();
                (void)dialog.GetLastRtpTime();
            }
        });
    }
    // The writers are joined before stop is set, so the readers run through all the writing. The
    // final counts hold only if every increment landed exactly once.
    threads[0].join();
    threads[1].join();
    stop = true;
    for (size_t i = 2; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(mixedPairs, 0);
    // Only the receive thread bumps received packets, kWrites times. Only the owner thread bumps
    // the local CSeq, kWrites / 10 = 2000 times.
    EXPECT_EQ(dialog.GetReceivedPackets(), kWrites);
    EXPECT_EQ(dialog.GetLocalCSeq(), kWrites / 10);
}
