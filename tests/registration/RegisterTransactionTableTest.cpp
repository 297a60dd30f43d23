#include "registration/RegisterTransactionTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelmora;
using Arrival = RegisterTransactionTable::Arrival;

namespace {

const std::string kTransactionText = "REGISTER sip:192.168.1.10 SIP/2.0\r\nCall-ID: a\r\nCSeq: 2 REGISTER\r\n\r\n";

class RegisterTransactionTableTest : public ::testing::Test {
protected:
    RegisterTransactionTable::Key Key(const std::string& text = kTransactionText, int port = 5062)
    {
        return RegisterTransactionTable::KeyOf("10.0.0.9", port, text);
    }
    RegisterTransactionTable MakeTable(size_t capacity = RegisterTransactionTable::DefaultCapacity)
    {
        return RegisterTransactionTable(capacity, [this] { return now; });
    }

    std::chrono::steady_clock::time_point now{};
};

} // namespace

// Only the very same datagram from the same address and port is a copy.
TEST_F(RegisterTransactionTableTest, ACopyIsDroppedInHandAndGetsTheAnswerOnceAnswered)
{
    RegisterTransactionTable table = MakeTable();
    ASSERT_EQ(table.Begin(Key()).arrival, Arrival::New);
    EXPECT_EQ(table.Begin(Key()).arrival, Arrival::InHand);

    table.Answer(Key(), "SIP/2.0 200 OK\r\n\r\n");
    const RegisterTransactionTable::Seen copy = table.Begin(Key());
    EXPECT_EQ(copy.arrival, Arrival::Answered);
    EXPECT_EQ(copy.answer, "SIP/2.0 200 OK\r\n\r\n");
    table.Answer(Key(), "SIP/2.0 500 Server Internal Error\r\n\r\n"); // a transaction is answered once
    EXPECT_EQ(table.Begin(Key()).answer, "SIP/2.0 200 OK\r\n\r\n");

    EXPECT_EQ(table.Begin(Key(kTransactionText, 5064)).arrival, Arrival::New);
    EXPECT_EQ(table.Begin(RegisterTransactionTable::KeyOf("10.0.0.10", 5062, kTransactionText)).arrival, Arrival::New);
    EXPECT_EQ(table.Begin(Key(kTransactionText + " ")).arrival, Arrival::New);
    // The port's digits cannot run into the text.
    EXPECT_NE(RegisterTransactionTable::KeyOf("10.0.0.9", 50, "62" + kTransactionText), Key());
}

// Timer J: an answer is kept 32 s from when it went out, whenever its
// REGISTER arrived; one never answered goes 32 s after its arrival.
TEST_F(RegisterTransactionTableTest, AnAnswerIsKeptThirtyTwoSecondsFromWhenItWent)
{
    RegisterTransactionTable table = MakeTable();
    table.Begin(Key());
    table.Begin(Key(kTransactionText, 5064)); // never answered
    now += std::chrono::seconds(3);
    table.Answer(Key(), "SIP/2.0 200 OK\r\n\r\n");

    now += RegisterTransactionTable::AnswerKeptFor - std::chrono::milliseconds(1);
    EXPECT_EQ(table.Begin(Key()).arrival, Arrival::Answered);
    EXPECT_EQ(table.GetCount(), 1u);

    now += std::chrono::milliseconds(1);
    EXPECT_EQ(table.Begin(Key()).arrival, Arrival::New);
    EXPECT_EQ(table.GetCount(), 1u);
}

// A REGISTER that its worker gave up on, or that the pool turned away, is
// new again for its retransmission; an answered one is not forgotten so.
TEST_F(RegisterTransactionTableTest, AForgottenTransactionIsNewAgainButAnAnsweredOneStays)
{
    RegisterTransactionTable table = MakeTable();
    table.Begin(Key());
    table.Forget(Key());
    EXPECT_EQ(table.Begin(Key()).arrival, Arrival::New);

    table.Answer(Key(), "SIP/2.0 401 Unauthorized\r\n\r\n");
    table.Forget(Key());
    EXPECT_EQ(table.Begin(Key()).arrival, Arrival::Answered);

    // An answer to a transaction that is not kept keeps nothing.
    table.Answer(Key(kTransactionText, 5064), "SIP/2.0 200 OK\r\n\r\n");
    EXPECT_EQ(table.Begin(Key(kTransactionText, 5064)).arrival, Arrival::New);
}

// Whatever arrives, the table holds its capacity of answers at most, the
// oldest going first, and no answer longer than the longest kept: their
// copies are handled anew. A REGISTER in hand is never pushed out by the
// answers of later ones (the pool bounds how many are in hand).
TEST_F(RegisterTransactionTableTest, MemoryIsBoundedByTheAnswersKeptAndTheLongestAnswer)
{
    RegisterTransactionTable table = MakeTable(100);
    table.Begin(Key(kTransactionText, 1)); // in hand throughout
    for (int port = 2; port <= 250; ++port) {
        ASSERT_EQ(table.Begin(Key(kTransactionText, port)).arrival, Arrival::New);
        table.Answer(Key(kTransactionText, port), "SIP/2.0 200 OK\r\n\r\n");
    }
    EXPECT_EQ(table.GetCount(), 101u);
    EXPECT_EQ(table.Begin(Key(kTransactionText, 1)).arrival, Arrival::InHand);
    EXPECT_EQ(table.Begin(Key(kTransactionText, 250)).arrival, Arrival::Answered);
    EXPECT_EQ(table.Begin(Key(kTransactionText, 151)).arrival, Arrival::Answered);
    EXPECT_EQ(table.Begin(Key(kTransactionText, 150)).arrival, Arrival::New);
    EXPECT_EQ(table.GetCount(), 102u);

    const std::string longRequest = kTransactionText + std::string(60'000, 'x');
    table.Begin(Key(longRequest));
    table.Answer(Key(longRequest), std::string(RegisterTransactionTable::LongestAnswerKept + 1, 'x'));
    EXPECT_EQ(table.Begin(Key(longRequest)).arrival, Arrival::New);
    table.Answer(Key(longRequest), std::string(RegisterTransactionTable::LongestAnswerKept, 'x'));
    EXPECT_EQ(table.Begin(Key(longRequest)).arrival, Arrival::Answered);
}

// The answer to a REGISTER that proved a password stays for its copies the
// whole 32 s, however many other answers come after it (those stay bounded
// as before). Its neighbours, another port or another byte, are requests of
// their own.
TEST_F(RegisterTransactionTableTest, AProvedAnswerOutlastsAnyNumberOfOtherAnswers)
{
    RegisterTransactionTable table = MakeTable();
    table.Begin(Key());
    table.AnswerProved(Key(), "1001", "SIP/2.0 200 OK\r\n\r\n");
    const size_t others = 2 * RegisterTransactionTable::DefaultCapacity + 1;
    for (size_t index = 0; index < others; ++index) {
        const RegisterTransactionTable::Key stranger = Key(kTransactionText + std::to_string(index));
        ASSERT_EQ(table.Begin(stranger).arrival, Arrival::New);
        table.Answer(stranger, "SIP/2.0 401 Unauthorized\r\n\r\n");
    }
    EXPECT_EQ(table.GetCount(), RegisterTransactionTable::DefaultCapacity + 1);

    now += RegisterTransactionTable::AnswerKeptFor - std::chrono::milliseconds(1);
    // Looked up without a transaction begun, as the pool does while it turns the rest away.
    EXPECT_EQ(table.AnswerOf(Key()), "SIP/2.0 200 OK\r\n\r\n");
    EXPECT_EQ(table.AnswerOf(Key(kTransactionText, 5064)), "");
    const RegisterTransactionTable::Seen copy = table.Begin(Key());
    EXPECT_EQ(copy.arrival, Arrival::Answered);
    EXPECT_EQ(copy.answer, "SIP/2.0 200 OK\r\n\r\n");
    EXPECT_EQ(table.Begin(Key(kTransactionText, 5064)).arrival, Arrival::New);
    EXPECT_EQ(table.Begin(Key(kTransactionText + "x")).arrival, Arrival::New);

    now += std::chrono::milliseconds(1);
    EXPECT_EQ(table.AnswerOf(Key()), "");
    EXPECT_EQ(table.Begin(Key()).arrival, Arrival::New);
    EXPECT_EQ(table.AnswerOf(Key()), ""); // in hand
    // Every answer has gone; in hand are the two neighbours and the copy handled anew.
    EXPECT_EQ(table.GetCount(), 3u);
}

// Only a password adds proved answers, and each account keeps its latest few:
// their memory is bounded by the accounts. One account's answers never push
// out another's.
TEST_F(RegisterTransactionTableTest, EachAccountKeepsItsLatestProvedAnswers)
{
    RegisterTransactionTable table = MakeTable(100);
    table.Begin(Key(kTransactionText, 1));
    table.AnswerProved(Key(kTransactionText, 1), "1002", "SIP/2.0 200 OK\r\n\r\nfor 1002");
    const int kept = static_cast<int>(RegisterTransactionTable::ProvedAnswersPerAccount);
    for (int port = 2; port <= kept + 2; ++port) {
        table.Begin(Key(kTransactionText, port));
        table.AnswerProved(Key(kTransactionText, port), "1001", "SIP/2.0 500 Server Internal Error\r\n\r\n");
    }
    EXPECT_EQ(table.GetCount(), RegisterTransactionTable::ProvedAnswersPerAccount + 1);
    EXPECT_EQ(table.Begin(Key(kTransactionText, 2)).arrival, Arrival::New);
    EXPECT_EQ(table.Begin(Key(kTransactionText, 3)).answer, "SIP/2.0 500 Server Internal Error\r\n\r\n");
    EXPECT_EQ(table.Begin(Key(kTransactionText, kept + 2)).arrival, Arrival::Answered);
    EXPECT_EQ(table.Begin(Key(kTransactionText, 1)).answer, "SIP/2.0 200 OK\r\n\r\nfor 1002");

    // Proved or not, an answer too long to keep is not kept, and a transaction is answered once.
    const std::string longRequest = kTransactionText + std::string(60'000, 'x');
    table.Begin(Key(longRequest));
    table.AnswerProved(Key(longRequest), "1001", std::string(RegisterTransactionTable::LongestAnswerKept + 1, 'x'));
    EXPECT_EQ(table.Begin(Key(longRequest)).arrival, Arrival::New);
    table.Answer(Key(longRequest), "SIP/2.0 401 Unauthorized\r\n\r\n");
    table.AnswerProved(Key(longRequest), "1001", "SIP/2.0 200 OK\r\n\r\n");
    EXPECT_EQ(table.Begin(Key(longRequest)).answer, "SIP/2.0 401 Unauthorized\r\n\r\n");
}
