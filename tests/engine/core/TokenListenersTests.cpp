#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TokenListeners.h"

using engine::TokenListeners;

// One call reaches those registered before it, in order; a listener removed during the call
// (by another or by itself) is skipped, one added during it waits for the next call.
TEST(TokenListeners, ACallReachesWhoWasThereWhenItBegan) {
    TokenListeners<int> list;
    std::vector<std::string> heard;
    int second = 0, added = 0;
    const int first = list.Add([&](int n) {
        heard.push_back("first " + std::to_string(n));
        list.Remove(second);
        if (!added) added = list.Add([&](int m) { heard.push_back("added " + std::to_string(m)); });
    });
    second = list.Add([&](int) { heard.push_back("second"); });
    int self = 0;
    self = list.Add([&](int) {
        heard.push_back("once");
        list.Remove(self);
    });
    list.Invoke(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "once"}));
    heard.clear();
    list.Invoke(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 2", "added 2"}));
    list.Remove(first);
    list.Remove(12345);  // an unknown token changes nothing
    EXPECT_EQ(list.Count(), 1u);
}
