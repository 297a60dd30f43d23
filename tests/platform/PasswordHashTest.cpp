#include "platform/Base64.h"
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelmora {
namespace {

TEST(PasswordHash, HashTextCarriesItsCountAndSaltAndMatchesOnlyThePassword)
{
    const std::string stored = MakePasswordHash("Secret1", 1000);
    EXPECT_TRUE(stored.starts_with("$pbkdf2-sha256$1000$")) << stored;
    EXPECT_EQ(CheckPassword("Secret1", stored), PasswordCheck::Match);
    EXPECT_EQ(CheckPassword("secret1", stored), PasswordCheck::Mismatch);
    EXPECT_EQ(CheckPassword("", stored), PasswordCheck::Mismatch);
    // A fresh salt each time: the same password never gives the same text.
    EXPECT_NE(MakePasswordHash("Secret1", 1000), stored);
}

TEST(PasswordHash, LegacyBase64IsToldApartAndComparedExactly)
{
    const std::string legacy = Base64Encode("Secret1");
    EXPECT_FALSE(IsPasswordHash(legacy));
    EXPECT_EQ(CheckPassword("Secret1", legacy), PasswordCheck::LegacyMatch);
    EXPECT_EQ(CheckPassword("SECRET1", legacy), PasswordCheck::Mismatch);
    // The hash text itself typed as a password is no key to the account.
    const std::string stored = MakePasswordHash("x", 1000);
    EXPECT_EQ(CheckPassword(stored, stored), PasswordCheck::Mismatch);
}

TEST(PasswordHash, DamagedHashTextsNeverMatch)
{
    const std::string good = MakePasswordHash("pw", 1000);
    const std::string tail = good.substr(good.find('$', 16));
    const std::vector<std::string> damagedTexts = {
        "$pbkdf2-sha256$", "$pbkdf2-sha256$1000$", "$pbkdf2-sha256$0" + tail, "$pbkdf2-sha256$-5" + tail,
        "$pbkdf2-sha256$99999999999" + tail, "$pbkdf2-sha256$1000x" + tail, "$pbkdf2-sha256$1000$!!$AAAA",
        "$pbkdf2-sha256$1000$$"};
    for (const std::string& damaged : damagedTexts) {
        EXPECT_EQ(CheckPassword("pw", damaged), PasswordCheck::Mismatch) << damaged;
    }
}

} // namespace
} // namespace zelmora
