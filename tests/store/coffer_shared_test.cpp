// The shared library as its clients use it: a C caller linked to libcoffer.so.
#include "coffer_temp_store.h"

extern "C" int coffer_c_client(void);

using namespace coffer_test;

TEST(CofferShared, CClientRunsThroughTheSharedLibrary) {
    StoreRoot store;
    EXPECT_EQ(coffer_c_client(), 0);
}
