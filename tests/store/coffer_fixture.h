// A temporary store for each test of the library's inside: a StoreRoot
// (coffer_temp_store.h) with the process's store forgotten before the test
// and again on tear-down, and debug output and iteration mode put back.
#pragma once

#include "api_internal.h"
#include "coffer_temp_store.h"
#include "layout.h"

#include <coffer.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace coffer_test {

class TempStore : public StoreRoot {
public:
    explicit TempStore(bool precreate = true) : StoreRoot(precreate) { coffer::forget_process_store(); }
    ~TempStore() {
        coffer::forget_process_store();
        CofferDebugOff();
        CofferSetRetrieveEnabledInstances();
    }
};

// Opens the store of the current TempStore; fails the test otherwise.
inline void open_store() {
    char root[COFFER_NAME_SIZE];
    uint32_t id = 0;
    ASSERT_EQ(CofferOpenStorage(root, &id), COFFER_OK);
    ASSERT_STREQ(root, "root");
    ASSERT_EQ(id, 1u);
}

inline uint32_t word(const unsigned char *p, uint32_t off) { return coffer::get_u32le(p + off); }

}  // namespace coffer_test
