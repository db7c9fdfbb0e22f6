// Every outside library the project uses links and answers. Later folders
// only link these; a missing package shows up here first.
#include <gtest/gtest.h>

#include <SDL.h>
#include <civetweb.h>
#include <openssl/crypto.h>
#include <sleef.h>
#include <zlib.h>

#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <btBulletDynamicsCommon.h>

#include <cstring>

extern "C" int stb_vorbis_decode_memory(const unsigned char* mem, int len, int* channels,
                                        int* sample_rate, short** output);

TEST(Dependencies, EveryLibraryLinksAndAnswers) {
    EXPECT_NE(std::strlen(zlibVersion()), 0u);
    EXPECT_NE(OpenSSL_version_num(), 0u);

    SDL_version v;
    SDL_GetVersion(&v);
    EXPECT_EQ(v.major, 2);

    EXPECT_NE(mg_version(), nullptr);
    EXPECT_EQ(Sleef_sqrtf1_u05purec(16.0f), 4.0f);

    btVector3 a(1, 2, 3);
    EXPECT_EQ(a.dot(btVector3(1, 1, 1)), 6.0f);

    dtNavMesh* mesh = dtAllocNavMesh();
    ASSERT_NE(mesh, nullptr);
    dtFreeNavMesh(mesh);
    dtTileCache* cache = dtAllocTileCache();
    ASSERT_NE(cache, nullptr);
    dtFreeTileCache(cache);

    // A buffer that is not Ogg: the decoder refuses it.
    const unsigned char junk[16] = {0};
    int channels = 0, rate = 0;
    short* out = nullptr;
    EXPECT_LT(stb_vorbis_decode_memory(junk, sizeof junk, &channels, &rate, &out), 0);
}
