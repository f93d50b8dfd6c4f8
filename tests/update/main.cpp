// The updater tests talk to 127.0.0.1 only, so a proxy from the environment must not take the requests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>

#include "update/http.h"

int main(int argc, char** argv) {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        unsetenv(name);
    }
    if (auto init = sarvik::update::global_init(); !init) {
        std::fprintf(stderr, "%s\n", init.error().c_str());
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
