// The question-and-answer tour through the future mall: the character brought up with "q" facing
// the camera, her three responses, a stick step to the second, A confirming it, B taking the last of the next
// menu, the canvas gliding towards the camera and the panel closing at the end.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"

namespace cw {
namespace {

TEST(QaDialogueTour, StickAAndBLeadThroughTheConversation) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene MallSceneFuture --script tours/qa-dialogue.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    const std::string ui = "/Dialogue Manager/Dialog Canvas/Dialogue UI/Panel";
    const std::string expected[] = {
        "/Fragen-Figur active=False",
        "/Fragen-Figur active=True",
        "/Fragen-Figur forward = (-0.44721365, 0, -0.8944273)\n", // facing the camera
        ui + "/Untertitel Text.text = Lena: Hallo! Ich bin Lena.",
        ui + "/Antworten/Antwort 1/Beschriftung Text.text = Wie kommen die Leute hierher?\n",
        ui + "/Antworten/Antwort 2/Beschriftung Text.text = Was ist auf dem Dach?\n",
        ui + "/Antworten/Antwort 3/Beschriftung Text.text = Danke, ich schaue mich selbst um.\n",
        "[info] Navigiere zur Antwort: Antwort 2\n",
        "variable QaAThema = Dach\n", // A took the selected second response
        ui + "/Untertitel Text.text = Lena: Solarmodule",
        ui + "/Antworten/Antwort 1/Beschriftung Text.text = Und wie kommen die Waren an?\n",
        ui + "/Antworten/Antwort 2/Beschriftung Text.text = Danke, das reicht mir.\n",
        ui + "/Antworten/Antwort 3 active=False",
        "variable QaAThema = Dach\n", // B took "Danke, das reicht mir.", which sets nothing
        ui + "/Untertitel Text.text = Lena: Viel Spaß beim Entdecken!\n",
        "/Dialogsteuerung DialogueCanvasController.desiredPosition = (",
        "/Dialogue Manager/Dialog Canvas active=True",
        ui + " active=False",
    };
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    // One stick step only: the stick was back at rest before the pause ended.
    EXPECT_EQ(output.find("Navigiere zur Antwort"), output.rfind("Navigiere zur Antwort"));
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
