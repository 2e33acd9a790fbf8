#include <gtest/gtest.h>

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"

using namespace engine;

// Stored analytics settings outside their bounds (a timeout of 0 would fail every upload, a
// negative row limit would keep nothing) are used clamped, and each says so in one line.
TEST(AnalyticsSystem, SettingsOutsideTheirBoundsAreClampedWithOneLineEach) {
    Runtime rt;
    Prefs& prefs = rt.GetPrefs();
    prefs.SetInt("analytics.timeoutMs", 0);
    prefs.SetInt("analytics.maxRows", -3);
    prefs.SetInt("analytics.batchSize", -1);
    prefs.SetInt("analytics.retryMs", 2000);
    LogCapture log;
    rt.Get<AnalyticsSystem>();
    const std::vector<std::string> expected = {
        "analytics.maxRows: -3 is outside 1..1000000; using 1",
        "analytics.batchSize: -1 is outside 1..1000; using 1",
        "analytics.timeoutMs: 0 is outside 100..600000; using 100",
    };
    EXPECT_EQ(log.Errors(), expected);
}
