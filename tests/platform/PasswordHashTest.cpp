/*
 * Tests the password-hash texts made and checked by PasswordHash. A made text starts with the
 * PBKDF2-SHA256 prefix, then the iteration count, salt and key, and CheckPassword recomputes the
 * key from the given password to tell Match from Mismatch. A text that is not a hash is taken as
 * legacy Base64 and compared exactly, giving LegacyMatch. Damaged hash texts must come out as
 * Mismatch, and texts built by hand from OpenSSL's PKCS5_PBKDF2_HMAC must match, which ties the
 * stored format to the standard function.
 */
#include "platform/Base64.h"
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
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
    // The stored text given as the password is hashed like any other input, so it cannot equal the
    // stored key.
    EXPECT_EQ(CheckPassword(stored, stored), PasswordCheck::Mismatch);
}

TEST(PasswordHash, DamagedHashTextsNeverMatch)
{
    const std::string good = MakePasswordHash("pw", 1000);
    // The prefix is 15 characters with its '$' at 0 and 14; searching from 16 passes over the
    // count's first digit and finds the '$' after the count, so tail is the "$salt$key" part.
    const std::string tail = good.substr(good.find('$', 16));
    // Each text is cut short, or has a zero, negative, oversized or junk-followed count, a salt
    // that is not Base64, or an empty salt and key.
    const std::vector<std::string> damagedTexts = {
        "$pbkdf2-sha256$", "$pbkdf2-sha256$1000$", "$pbkdf2-sha256$0" + tail, "$pbkdf2-sha256$-5" + tail,
        "$pbkdf2-sha256$99999999999" + tail, "$pbkdf2-sha256$1000x" + tail, "$pbkdf2-sha256$1000$!!$AAAA",
        "$pbkdf2-sha256$1000$$"};
    for (const std::string& damaged : damagedTexts) {
        EXPECT_EQ(CheckPassword("pw", damaged), PasswordCheck::Mismatch) << damaged;
    }
}

// The hash must stay the standard PBKDF2-HMAC-SHA256 that OpenSSL computes: texts already stored depend on it.
TEST(PasswordHash, MatchesOpenSslsPbkdf2ForEveryKeyAndHashLength)
{
    struct Case {
        std::string password;
        std::string salt;
        int iterations;
        size_t length;
    };
    const std::vector<Case> cases = {
        {"passwd", "salt", 1, 64},
        {"Password", "NaCl", 4000, 32},
        {"", "s", 2, 32},
        {std::string(64, 'k'), "salt of sixteen!", 3, 32},  // a key of exactly one block
        {std::string(65, 'k'), "salt of sixteen!", 3, 48},  // a longer key is hashed first; two output blocks
        {std::string(200, 'q'), std::string(100, 'z'), 10, 20},
    };
    for (const Case& c : cases) {
        std::string expected(c.length, '\0');
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), static_cast<int>(c.password.size()),
                                    reinterpret_cast<const unsigned char*>(c.salt.data()),
                                    static_cast<int>(c.salt.size()), c.iterations, EVP_sha256(),
                                    static_cast<int>(c.length), reinterpret_cast<unsigned char*>(expected.data())),
                  1);
        // Built by hand as prefix, count, '$', Base64 salt, '$', Base64 key, so CheckPassword must
        // parse this layout and take the key length from the stored key.
        const std::string stored = std::string(kPasswordHashPrefix) + std::to_string(c.iterations) + "$"
                                   + Base64Encode(c.salt) + "$" + Base64Encode(expected);
        EXPECT_EQ(CheckPassword(c.password, stored), PasswordCheck::Match) << c.password.size() << " " << c.length;
        // One extra character must change the derived key.
        EXPECT_EQ(CheckPassword(c.password + "x", stored), PasswordCheck::Mismatch);
    }
}

} // namespace
} // namespace zelmora
