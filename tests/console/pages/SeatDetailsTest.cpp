/*
 * Tests SeatDetails::Of, which turns one seat snapshot into four lists of display lines: the
 * caller's fields, the called side's fields, and the media lines of the caller leg and the first
 * called leg. An idle seat shows labels with empty values, except flow state and packet counters,
 * which show 0, and the local ports set on its dialogs. A busy seat shows times derived from a
 * day-count date plus second counters, and a codec name read from each leg's RTP payload type.
 */
#include "console/pages/SeatDetails.h"

#include <gtest/gtest.h>

using namespace zelmora;

TEST(SeatDetailsTest, AnIdleSeatShowsLabelsAloneAndItsLocalPorts)
{
    SeatSnapshot seat;
    // Only the local ports are set, so they are the only media values that are not empty or 0.
    seat.CallerDialog.LocalRtpPort = 13002;
    seat.FirstCalledDialog.LocalRtpPort = 13450;
    const SeatDetails details = SeatDetails::Of(seat);
    EXPECT_EQ((std::vector<std::string>{"Group: ", "CustomerNo: ", "UserInfo: ", "EnterDateTime:",
                                         "StartBillingTime:", "LeaveTime:", "FlowState: 0", "CallerDTMF: "}),
              details.Caller);
    EXPECT_EQ((std::vector<std::string>{"CustomerNo: ", "UserInfo: ", "CalloutDateTime:", "StartBillingTime:",
                                         "LeaveTime:", "CalledDTMF: "}),
              details.Called);
    EXPECT_EQ((std::vector<std::string>{"CallerLocalPort: 13002", "CallerRemoteIp: ", "CallerRemoteIp: 0",
                                         "CallerSentPackets: 0", "CallerReceivedPackets: 0", "CallerCodec:"}),
              details.CallerMedia);
    EXPECT_EQ("CalledLocalPort: 13450", details.CalledMedia[0]);
    EXPECT_EQ("CalledCodec:", details.CalledMedia[5]);
}

TEST(SeatDetailsTest, ABusySeatShowsItsFieldsTimesAndCodecs)
{
    SeatSnapshot seat;
    seat.Flow = 7;
    seat.Shown.CallerDTMF = "****#";
    seat.Shown.CalledDTMF = "1";
    CallSessionCustomerInfo& info = seat.Shown.CustomerInfo;
    info.DirectTargetID = "07,08";
    info.Caller.CustomerNO = "ata1";
    info.Caller.UserInfo = "801";
    // A day count with fraction .5 is shown as 12:00:00.
    info.Caller.EnterDateTime = 46004.5; // 2025/12/13 12:00:00
    info.Caller.EnterTime = 1000;
    // The billing time is the enter date-time moved by StartBillingTime minus EnterTime: 1003 -
    // 1000 = 3 seconds gives 12:00:03.
    info.Caller.StartBillingTime = 1003;
    info.Called.CalloutDateTime = 46004.75; // 18:00:00
    // Likewise LeaveTime 2065 minus CalloutTime 2000 is 65 seconds, so the leave line reads
    // 18:01:05.
    info.Called.CalloutTime = 2000;
    info.Called.LeaveTime = 2065;
    // The fields in order are remote IP, remote port, packets sent, packets received, payload type
    // and local port, as the expected lines below show.
    seat.CallerDialog = {"10.1.1.9", 40000, 12, 34, 0, 13000};
    // Another program held the planned port: the leg's socket took another.
    seat.FirstCalledDialog = {"10.2.0.5", 4000, 250, 0, 8, 41236};

    const SeatDetails details = SeatDetails::Of(seat);

    EXPECT_EQ((std::vector<std::string>{"Group: 07,08", "CustomerNo: ata1", "UserInfo: 801",
                                         "EnterDateTime: 2025/12/13 12:00:00", "StartBillingTime:2025/12/13 12:00:03",
                                         "LeaveTime:", "FlowState: 7", "CallerDTMF: ****#"}),
              details.Caller);
    EXPECT_EQ("CalloutDateTime: 2025/12/13 18:00:00", details.Called[2]);
    EXPECT_EQ("LeaveTime:2025/12/13 18:01:05", details.Called[4]);
    EXPECT_EQ("CalledDTMF: 1", details.Called[5]);
    EXPECT_EQ((std::vector<std::string>{"CallerLocalPort: 13000", "CallerRemoteIp: 10.1.1.9", "CallerRemoteIp: 40000",
                                         "CallerSentPackets: 12", "CallerReceivedPackets: 34", "CallerCodec: G711U"}),
              details.CallerMedia);
    EXPECT_EQ("CalledLocalPort: 41236", details.CalledMedia[0]);
    EXPECT_EQ("CalledCodec: G711A", details.CalledMedia[5]);

    // Payload types 0, 8, 18 and 4 name G711U, G711A, G729 and G723; any other type, such as 3 or
    // 255, leaves the codec empty.
    const std::pair<uint8_t, std::string> codecs[] = {
        {0, "CallerCodec: G711U"}, {8, "CallerCodec: G711A"}, {18, "CallerCodec: G729"},
        {4, "CallerCodec: G723"},  {3, "CallerCodec:"},       {255, "CallerCodec:"}};
    for (const auto& [payload, line] : codecs) {
        seat.CallerDialog.PayloadType = payload;
        EXPECT_EQ(line, SeatDetails::Of(seat).CallerMedia[5]);
    }
}
