// The counting tour through the present-day district: zone, rig switch, countdown, seven cars and
// one taken back, the time running out once, and the way back resetting the countdown.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"

namespace cw {
namespace {

TEST(CountingTour, CountsAgainstTheCountdownAndReturnsWithItReset) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene IstZustand --script tours/counting.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    const char* expected[] = {
        "/Zaehlzone/Lampe active=False",
        "/Zaehlzone/Zaehlhinweis active=True",
        "/XR Origin active=False",
        "/Zaehl Rig active=True",
        "/Zaehl Rig/Beginnen active=True",
        "/Zaehl Rig/Beginnen active=False", // A started the count
        "/Zaehl Rig/Zurueck AudioSource.isPlaying = True\n",
        "/Zaehl Rig/Zurueck Timer.timerIsRunning = True\n",
        "/Zaehl Rig/Zeitanzeige Text.text = 02:00\n",
        "/Zaehl Rig/Autozaehler Text.text = 7\n",
        "/Zaehl Rig/Autozaehler CarCounter.autoanzahl = 6\n",
        "/Zaehl Rig/Zeitanzeige Text.text = 01:00\n",
        "[info] Zeit ist abgelaufen\n",
        "/Zaehl Rig/Zeitanzeige Text.text = \n",
        "/Zaehl Rig/Zurueck Timer.timerIsRunning = False\n",
        "/Zaehl Rig/Zeit abgelaufen active=True",
        "/XR Origin active=True",
        "/Zaehl Rig active=False",
        "/Zaehl Rig/Zeitanzeige Text.text = 02:00\n",
        "/Zaehl Rig/Zurueck Timer.timeRemaining = 120\n",
        "/Zaehl Rig/Zeit abgelaufen active=False",
        "/Zaehl Rig/Autozaehler Text.text = 6\n",
    };
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    // The time-up step runs once.
    EXPECT_EQ(output.find("Zeit ist abgelaufen"), output.rfind("Zeit ist abgelaufen"));
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
