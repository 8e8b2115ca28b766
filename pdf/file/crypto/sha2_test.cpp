/*
 * Checks the SHA-2 code in two ways. The one-shot functions are run against the published FIPS
 * 180-4 digests. A suite with a parameter runs each of the three classes through their interface.
 * It checks that Update and Final are refused outside an Init–Final pair, that Init resets a used
 * object, and that empty pieces leave the digest unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "pdf/file/crypto/digest.h"
#include "pdf/file/crypto/test_hex.h"

namespace pdf {
namespace {

using test::ToHex;

const std::string kAbc = "abc";
// 56 bytes: in SHA-256 this leaves index_ at 56 in Final, so the length has to go into a second
// block.
const std::string k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes: the same edge for the 128-byte block of SHA-384 and SHA-512, where an index_ of 112
// forces the extra block.
const std::string k896Bits =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
    "no"
    "pqrstu";
// A million bytes, almost all of which pass through Absorb's loop that compresses blocks straight
// from the input.
const std::string kMillionA(1000000, 'a');

// One table row: a label for failure messages, the one-shot function, the input, and the hex that
// ToHex must produce.
struct ShaVector {
    const char* variant;
    std::function<void(std::string_view, std::string&)> oneShot;
    std::string message;
    const char* hex;
};

// FIPS 180-4 example messages (as published by NIST with the standard) and the empty message.
TEST(SHA2OfBytes, MatchesPublishedDigests) {
    const ShaVector cases[] = {
        {"SHA-256", SHA256OfBytes, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"SHA-256", SHA256OfBytes, kAbc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA-256", SHA256OfBytes, k448Bits,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"SHA-256", SHA256OfBytes, kMillionA,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"SHA-384", SHA384OfBytes, "",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {"SHA-384", SHA384OfBytes, kAbc,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"SHA-384", SHA384OfBytes, k896Bits,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {"SHA-384", SHA384OfBytes, kMillionA,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
        {"SHA-512", SHA512OfBytes, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"SHA-512", SHA512OfBytes, kAbc,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"SHA-512", SHA512OfBytes, k896Bits,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {"SHA-512", SHA512OfBytes, kMillionA,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const auto& c : cases) {
        // out starts non-empty, so a function that kept or appended to old bytes would fail the
        // comparison.
        std::string out = "left over";
        c.oneShot(c.message, out);
        EXPECT_EQ(ToHex(out), c.hex) << c.variant << " of " << c.message.size() << " bytes";
    }
}

// Any parameter other than 256 or 384 gives SHA-512.
std::unique_ptr<TZembHash> MakeHash(int variant) {
    switch (variant) {
        case 256:
            return std::make_unique<TZembSha256>();
        case 384:
            return std::make_unique<TZembSha384>();
        default:
            return std::make_unique<TZembSha512>();
    }
}

class ShaClass : public ::testing::TestWithParam<int> {};

// A new object, and an object after Final, refuse Update and Final with "Hash not initialized".
TEST_P(ShaClass, RefusesUseWhenNotInitialised) {
    // Fails when the call returns normally; an exception other than EZembHash propagates out of
    // the test.
    const auto expectRefused = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no EZembHash";
        } catch (const EZembHash& error) {
            EXPECT_STREQ(error.what(), "Hash not initialized");
        }
    };
    std::string digest;
    auto hash = MakeHash(GetParam());
    expectRefused([&] { hash->Update("x"); });
    expectRefused([&] { hash->Final(digest); });

    // A completed digest wipes the object, so it must refuse again until the next Init.
    hash->Init();
    hash->Update("abc");
    hash->Final(digest);
    expectRefused([&] { hash->Update("x"); });
    expectRefused([&] { hash->Final(digest); });

    // Wipe on its own also undoes a fresh Init.
    hash->Init();
    hash->Wipe();
    expectRefused([&] { hash->Update("x"); });
}

// Init restarts a used object from scratch: bytes added before it leave no trace.
TEST_P(ShaClass, InitDiscardsEarlierInput) {
    auto hash = MakeHash(GetParam());
    std::string fresh;
    hash->Init();
    hash->Update(kAbc);
    hash->Final(fresh);

    std::string restarted;
    hash->Init();
    // Leaves compressed state, buffered bytes and a bit count behind, all of which the second Init
    // must drop.
    hash->Update(k896Bits);
    hash->Init();
    hash->Update(kAbc);
    hash->Final(restarted);
    EXPECT_EQ(restarted, fresh);
}

// Empty pieces, including a view without any pointer, leave the digest as it was.
TEST_P(ShaClass, EmptyUpdatesChangeNothing) {
    auto hash = MakeHash(GetParam());
    std::string whole;
    hash->Init();
    hash->Update(kAbc);
    hash->Final(whole);

    std::string pieces;
    hash->Init();
    // A default string_view has a null data pointer and size 0.
    hash->Update(std::string_view{});
    hash->Update("ab");
    hash->Update(std::string_view{});
    hash->Update("");
    hash->Update("c");
    hash->Final(pieces);
    EXPECT_EQ(pieces, whole);
}

// Runs each TEST_P once for each variant.
INSTANTIATE_TEST_SUITE_P(Variants, ShaClass, ::testing::Values(256, 384, 512));

}  // namespace
}  // namespace pdf
