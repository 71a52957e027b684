// kvrn_demo [NAME...]: binds each driver name and shows a round trip.
// kvrn_demo --voice BOARD...: opens voice boards and channels with libvcxx
// and puts the first channel to work.
#include <cstring>

#include "demo.h"

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--voice") == 0) {
        std::vector<std::string> boards(argv + 2, argv + argc);
        if (boards.empty()) boards.emplace_back("vcxxB1");
        return kvrn_voice_demo_run(boards, stdout);
    }
    return kvrn_demo_run(argc, argv, stdout);
}
