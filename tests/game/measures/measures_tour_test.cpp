// The measures tour through the future district: solar alone, a refusal, solar taken away, four
// measures placed and greening halved, the evaluation panel, the conversation's pies and the
// value counters, run by the built runner.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"

namespace cw {
namespace {

TEST(MeasuresTour, PlacesMeasuresWithinTheBudgetAndTheChartsFollow) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene SmartCity --script tours/measures.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    const std::string hud = "/Massnahmen Anzeige/";
    const std::string expected[] = {
        // Solar in full: the whole budget; the stacked charts show parts 3 and 4 full.
        "[info] Erste Aktion!\n",
        hud + "Budget Text.text = 0\n",
        hud + "Budgetbalken/Balken 3 Image.fillAmount = 0\n",
        hud + "Budgetbalken/Balken 4 Image.fillAmount = 1\n",
        hud + "Anteile/Anteil 4 Image.fillAmount = 1\n",
        hud + "Auswertung/Kreis/Teil Beleuchtung Image.fillAmount = 1\n",
        // Greening refused.
        "[info] Auswertsummme 1: 550000\n[info] Zweite Aktion!\n[info] Minus\n",
        hud + "Budget Text.text = 0\n",
        // Solar away: everything empty again, the share bars too.
        "[info] Minus\n",
        hud + "Budget Text.text = 550000\n",
        hud + "Budgetbalken/Balken 5 Image.fillAmount = 0\n",
        hud + "Anteile/Anteil 4 Image.fillAmount = 0\n",
        // Security, greening, waste and lighting.
        hud + "Budget Text.text = 520000\n",
        hud + "Budget Text.text = 230000\n",
        hud + "Anteile/Anteil 1 Image.fillAmount = 0.09375\n",
        hud + "Budget Text.text = 175000\n",
        hud + "Budget Text.text = 160000\n",
        // Greening halved: 145000 back.
        "[info] Auswertsummme 1: 390000\n[info] Dritte Aktion!\n[info] 3\n",
        hud + "Budget Text.text = 305000\n",
        // The evaluation panel.
        hud + "Auswertung active=True",
        "/Desktop Spieler FirstPersonController.playerCanMove = False\n",
        hud + "Auswertung active=False",
        "/Desktop Spieler FirstPersonController.playerCanMove = True\n",
        // The conversation's figures and the counters.
        hud + "Planung/Budgetplanung/Anteil Image.fillAmount = 0.25\n",
        hud + "Planung/Verteilung/Teil 1 Image.fillAmount = 0.25\n",
        hud + "Planung/Verteilung/Teil 5 Image.fillAmount = 0.75\n",
        hud + "Zaehler Text.text = 450000\n",
        "[info] Subtrahiere: 12000\n",
        hud + "Zusatz/Zaehler Text.text = 538000\n",
    };
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
