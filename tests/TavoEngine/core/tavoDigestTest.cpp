/*
 * Checks the MD5, SHA-1 and CRC-32 code against fixed vectors, against OpenSSL and zlib, and
 * against itself with the same bytes fed whole or in pieces. A streaming context needs Init, then
 * its Update calls, then Final. The CRC has no context: the caller carries a uint32_t that starts
 * at kCrc32Start and complements it after the last piece. Digests are compared as hex text, so a
 * failure prints something readable. The file tests write small files into the current directory
 * and remove them again.
 */
#include "TavoEngine/core/tavoDigest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/testPacks.h"

namespace {

// Returns text because two raw digest arrays in EXPECT_EQ would compare as pointers, not as
// contents.
std::string md5Hex(const void* bytes, size_t length) {
    uint8_t digest[kMd5Size];
    md5Bytes(bytes, length, digest);
    return digestToHex(digest, kMd5Size);
}

std::string sha1Hex(const void* bytes, size_t length) {
    uint8_t digest[kSha1Size];
    sha1Bytes(bytes, length, digest);
    return digestToHex(digest, kSha1Size);
}

// Reference digest from the system's TLS library.
std::string referenceHex(const EVP_MD* md, const uint8_t* bytes, size_t length) {
    // The buffer has room for the longest digest OpenSSL produces; EVP_Digest then sets size to
    // the real length, so this one helper serves 16-byte MD5 and 20-byte SHA-1.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes, length, digest, &size, md, nullptr);
    return digestToHex(digest, size);
}

// Deterministic filler so a failure can be reproduced.
std::vector<uint8_t> pseudoRandomBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same bytes on
        // every platform.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly: multiplier
        // and increment are both odd, so the lowest bit merely alternates.
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

}  // namespace

// Published test vectors: RFC 1321's suite, FIPS 180-1's messages and the
// usual CRC-32 check value.
TEST(Digest, KnownVectors) {
    struct Case {
        const char* text;
        uint32_t    crc;
        const char* md5;
        const char* sha1;
    };
    // The empty text makes Final pad with no data at all, while the 80 digits fill one 64-byte
    // block and leave 16 bytes for the next.
    const Case cases[] = {
        {"", 0x00000000u, "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", 0xe8b7be43u, "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", 0x352441c2u, "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", 0x20159d7fu, "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"123456789", 0xcbf43926u, "25f9e794323b453885f5181f1b624d0b", "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        // 56 bytes: the padding no longer fits the block and spills into a second one.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 0x171a3f5fu,
         "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", 0x7ca94a72u,
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The length leaves out the terminator, so crc32String, which gets no length, and
        // crc32Bytes must cover the same bytes.
        size_t n = std::strlen(c.text);
        EXPECT_EQ(crc32String(c.text), c.crc);
        EXPECT_EQ(crc32Bytes(c.text, n), c.crc);
        EXPECT_EQ(md5Hex(c.text, n), c.md5);
        EXPECT_EQ(sha1Hex(c.text, n), c.sha1);
    }
    // A null text gives the same value as an empty one.
    EXPECT_EQ(crc32String(nullptr), 0u);
}

// 1000000 is exactly 15625 blocks of 64 bytes, so the message ends on a block boundary and the
// padding needs a whole block to itself. The result must not depend on the piece size.
TEST(Digest, MillionAsInUnevenPieces) {
    const std::string million(1000000, 'a');
    // Piece sizes that start, straddle and finish blocks in every way.
    const size_t pieces[] = {1, 7, 55, 56, 63, 64, 65, 127, 1000, 4096, 1000000};
    for (size_t piece : pieces) {
        SCOPED_TRACE(piece);
        CMd5 md5;
        CSha1 sha1;
        uint32_t crc = kCrc32Start;
        md5.Init();
        sha1.Init();
        for (size_t at = 0; at < million.size(); at += piece) {
            // The last piece may be short: pieces of 7 cover 999999 bytes and leave one.
            size_t n = std::min(piece, million.size() - at);
            md5.Update(million.data() + at, static_cast<ptrdiff_t>(n));
            sha1.Update(million.data() + at, static_cast<ptrdiff_t>(n));
            crc = crc32Update(crc, million.data() + at, n);
        }
        uint8_t md5Digest[kMd5Size], sha1Digest[kSha1Size];
        md5.Final(md5Digest);
        sha1.Final(sha1Digest);
        EXPECT_EQ(digestToHex(md5Digest, kMd5Size), "7707d6ae4e027c70eea2a935c2296f21");
        EXPECT_EQ(digestToHex(sha1Digest, kSha1Size), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
        // crc32Update hands back the raw register, so that one call can continue from another;
        // complementing it between pieces would break the chain.
        EXPECT_EQ(~crc, 0xdc25bfbcu);
    }
}

// Every length around the block and padding limits, at every alignment of the
// input, split at several points, against the TLS library and zlib.
TEST(Digest, MatchesReferenceAtEveryLengthAlignmentAndSplit) {
    // The 8 spare bytes keep the furthest read inside the buffer: offset 7 plus length 300 ends at
    // 307 of 308.
    const std::vector<uint8_t> data = pseudoRandomBytes(300 + 8, 12345);
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 0; length <= 300; ++length) {
            const uint8_t* bytes = data.data() + offset;
            SCOPED_TRACE("offset " + std::to_string(offset) + " length " + std::to_string(length));
            const std::string md5Want = referenceHex(EVP_md5(), bytes, length);
            const std::string sha1Want = referenceHex(EVP_sha1(), bytes, length);
            // zlib takes 0 as its start value and returns the finished CRC, so this side needs no
            // complement.
            const uint32_t crcWant = static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(length)));
            // Offset 0 runs every length; the other seven offsets run only the multiples of 37,
            // from 0 to 296.
            if (offset == 0 || length % 37 == 0) {   // one-shot forms at a sample of sizes
                ASSERT_EQ(md5Hex(bytes, length), md5Want);
                ASSERT_EQ(sha1Hex(bytes, length), sha1Want);
                ASSERT_EQ(crc32Bytes(bytes, length), crcWant);
            }
            // For lengths 0 and 1, length / 2 is 0, so the first update of the pair is empty.
            for (size_t split : {size_t(1), size_t(3), size_t(63), size_t(64), size_t(65), length / 2}) {
                // Without this the unsigned length - split would wrap round to a huge count.
                if (split > length) continue;
                CMd5 md5;
                CSha1 sha1;
                md5.Init();
                sha1.Init();
                md5.Update(bytes, static_cast<ptrdiff_t>(split));
                md5.Update(bytes + split, static_cast<ptrdiff_t>(length - split));
                sha1.Update(bytes, static_cast<ptrdiff_t>(split));
                sha1.Update(bytes + split, static_cast<ptrdiff_t>(length - split));
                uint8_t md5Digest[kMd5Size], sha1Digest[kSha1Size];
                md5.Final(md5Digest);
                sha1.Final(sha1Digest);
                ASSERT_EQ(digestToHex(md5Digest, kMd5Size), md5Want) << "split " << split;
                ASSERT_EQ(digestToHex(sha1Digest, kSha1Size), sha1Want) << "split " << split;
                uint32_t crc = crc32Update(crc32Update(kCrc32Start, bytes, split), bytes + split, length - split);
                ASSERT_EQ(~crc, crcWant) << "split " << split;
            }
        }
    }
}

// Update takes a signed length, and a negative one must count as nothing; converted to size_t, -1
// would ask for nearly the whole address space.
TEST(Digest, EmptyAndNegativeUpdatesChangeNothing) {
    const char text[] = "some text that is hashed before the empty updates";
    CMd5 md5;
    CSha1 sha1;
    md5.Init();
    sha1.Init();
    md5.Update(text, 10);
    sha1.Update(text, 10);
    for (ptrdiff_t length : {ptrdiff_t(0), ptrdiff_t(-1), ptrdiff_t(-64)}) {
        md5.Update(text + 10, length);
        sha1.Update(text + 10, length);
    }
    uint8_t md5Digest[kMd5Size], sha1Digest[kSha1Size];
    md5.Final(md5Digest);
    sha1.Final(sha1Digest);
    // Only the ten bytes given before the loop may count.
    EXPECT_EQ(digestToHex(md5Digest, kMd5Size), md5Hex(text, 10));
    EXPECT_EQ(digestToHex(sha1Digest, kSha1Size), sha1Hex(text, 10));
}

// A copy taken in the middle goes on by itself; the original is untouched.
TEST(Digest, ACopiedContextGoesOnIndependently) {
    const std::string text = "a common prefix, then two different endings";
    CMd5 md5;
    CSha1 sha1;
    md5.Init();
    sha1.Init();
    md5.Update(text.data(), 16);
    sha1.Update(text.data(), 16);
    // The 16 bytes so far are less than a block and still wait in the context, so a copy must
    // carry them along with the running state. MD5 goes through the copy constructor, SHA-1
    // through assignment.
    CMd5 md5Copy(md5);
    CSha1 sha1Copy;
    sha1Copy = sha1;
    md5Copy.Update("X", 1);
    sha1Copy.Update("X", 1);
    md5.Update(text.data() + 16, static_cast<ptrdiff_t>(text.size() - 16));
    sha1.Update(text.data() + 16, static_cast<ptrdiff_t>(text.size() - 16));

    uint8_t md5Digest[kMd5Size], sha1Digest[kSha1Size];
    md5.Final(md5Digest);
    sha1.Final(sha1Digest);
    // The copies took their "X" before the originals went on, so a buffer shared between them
    // would show up here.
    EXPECT_EQ(digestToHex(md5Digest, kMd5Size), md5Hex(text.data(), text.size()));
    EXPECT_EQ(digestToHex(sha1Digest, kSha1Size), sha1Hex(text.data(), text.size()));
    const std::string branched = text.substr(0, 16) + "X";
    md5Copy.Final(md5Digest);
    sha1Copy.Final(sha1Digest);
    EXPECT_EQ(digestToHex(md5Digest, kMd5Size), md5Hex(branched.data(), branched.size()));
    EXPECT_EQ(digestToHex(sha1Digest, kSha1Size), sha1Hex(branched.data(), branched.size()));

    // A finished context initialised again starts afresh.
    md5.Init();
    md5.Update("abc", 3);
    md5.Final(md5Digest);
    EXPECT_EQ(digestToHex(md5Digest, kMd5Size), "900150983cd24fb0d6963f7d28e17f72");
}

// The finished context is compared with an all-zero object over its full size, so no hashed text
// or running state may stay behind in memory.
TEST(Digest, FinalWipesTheContext) {
    CSha1 sha1;
    sha1.Init();
    sha1.Update("abc", 3);
    uint8_t digest[kSha1Size];
    sha1.Final(digest);
    CSha1 zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&sha1, &zero, sizeof sha1), 0);
}

// The bytes 00 and 0f show that leading zeros are kept. The store key is the last four SHA-1 bytes
// with the first of them most significant: 9c d0 d8 9d becomes 0x9cd0d89d.
TEST(Digest, HexTextAndStoreKey) {
    const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(digestToHex(bytes, 4), "000fa5ff");
    EXPECT_EQ(digestToHex(bytes, 4, true), "000FA5FF");
    // Four bytes need eight digits and a terminator. The 'x' filling means the comparison holds
    // only if digestToHex writes that terminator itself.
    char buffer[9];
    std::memset(buffer, 'x', sizeof buffer);
    digestToHex(bytes, 4, buffer);
    EXPECT_STREQ(buffer, "000fa5ff");

    // SHA-1 "abc" = a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d: the fifth word.
    EXPECT_EQ(storeItemKey("abc"), 0x9cd0d89du);
    // SHA-1 "Gold Pack" ends in ...9aa1182c.
    EXPECT_EQ(storeItemKey("Gold Pack"), 0x9aa1182cu);
}

// md5File reads the disk in 4096-byte pieces; sizes on either side of the
// piece size (and an exact multiple, which ends on an empty read) must all
// give the digest of the whole content.
TEST(Digest, Md5FileAtPieceBoundaries) {
    // 4096 and 8192 are the exact multiples; 10000 is two full pieces and 1808 bytes.
    for (size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(8192), size_t(10000)}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> content = pseudoRandomBytes(size, static_cast<uint32_t>(size));
        const std::string path = "md5file_" + std::to_string(size) + ".bin";
        // A fatal assertion inside a helper only returns from the helper, so this wrapper is what
        // stops the test when the file can't be written.
        ASSERT_NO_FATAL_FAILURE(test_packs::writeFile(path, content));

        uint8_t digest[kMd5Size];
        EXPECT_TRUE(md5File(path.c_str(), digest));
        // At size 0 data() may be null, so md5Hex has to accept a null pointer with length 0.
        EXPECT_EQ(digestToHex(digest, kMd5Size), md5Hex(content.data(), size));
        std::remove(path.c_str());
    }
}

// An unreadable file is told apart from an empty one: all-zero digest and
// false, never the digest of empty input.
TEST(Digest, Md5FileUnreadableGivesZeros) {
    const std::string folder = "md5file_folder";
    ::mkdir(folder.c_str(), 0700);
    // Three ways to fail: a path that can't be opened, a folder, whose contents can't be read as a
    // file's bytes, and no path at all.
    const char* const paths[] = {"md5file_does_not_exist.bin", folder.c_str(), nullptr};
    for (const char* path : paths) {
        SCOPED_TRACE(path ? path : "(null)");
        uint8_t digest[kMd5Size];
        // The 0xAA filling proves that the zeros come from md5File and weren't there before.
        std::memset(digest, 0xAA, sizeof digest);
        EXPECT_FALSE(md5File(path, digest));
        EXPECT_EQ(digestToHex(digest, kMd5Size), std::string(32, '0'));
    }
    ::rmdir(folder.c_str());

    ASSERT_NO_FATAL_FAILURE(test_packs::writeFile("md5file_empty.bin", {}));
    uint8_t digest[kMd5Size];
    EXPECT_TRUE(md5File("md5file_empty.bin", digest));
    EXPECT_EQ(digestToHex(digest, kMd5Size), "d41d8cd98f00b204e9800998ecf8427e");
    std::remove("md5file_empty.bin");
}
