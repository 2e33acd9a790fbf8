#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// Every test program gets a temp folder of its own, and so does every child it starts (the game
// run by a test, the lock holders): the tests name their files and folders after themselves, and
// two programs running at once (several builds on one machine, a test run twice in parallel)
// must never remove or lock each other's files. The folder is removed after a green run; after a
// failure it stays for the files the failure names.
std::string OwnTempFolder() {
    const char* base = std::getenv("TEST_TMPDIR");
    if (!base || !*base) base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tiptoe-tests-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    // Tests hand folders to children that run as another user: they must be able to reach them.
    chmod(pattern.c_str(), 0755);
    return pattern;
}
}  // namespace

int main(int argc, char** argv) {
    // Tests never make noise or need a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string temp = OwnTempFolder();
    if (temp.empty()) {
        std::perror("cannot make a temp folder for the tests");
        return 2;
    }
    setenv("TEST_TMPDIR", temp.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0) {
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
    }
    return result;
}
