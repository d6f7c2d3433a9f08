// The world props tour through the future district: the drone's route, the parcel dropped onto the
// station, the video and hint keys, the arrow hidden at the station, the planner's hint and voice,
// the radio silenced on its first frame and switched on with E.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace cw {
namespace {

TEST(PropsTour, DropsTheParcelPlaysTheScreenAndMeetsThePlanner) {
    const std::string command = std::string("cd '") + CITYWALK_SOURCE_DIR + "' && '" + CITYWALK_RUNNER +
                                "' --headless --scene SmartCity --script tours/props.txt 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

    const char* expected[] = {
        "/Paketlogistik/Pfeil active=True",
        "/Paketlogistik/Paketstation PaketAbgabeBool.paketAbgegeben = False\n",
        "/Stadtleben/Radio AudioSource.isPlaying = True\n",  // authored to play on awake
        "/Stadtleben/Radio AudioSource.isPlaying = False\n", // silenced on its first frame
        "/Paketlogistik/Paketdrohne DroneWaypoint.current = 2\n",
        "/Paketlogistik/Paketstation PaketAbgabeBool.paketAbgegeben = True\n",
        "/Paketlogistik/Paket MeshRenderer.enabled = False\n",
        "/Stadtleben/Videowand VideoPlayer.isPlaying = True\n",
        "/Stadtleben/Videowand VideoPlayer.time = 0.0138", // rewound one frame ago
        "/Stadtleben/Videowand AudioSource.isPlaying = True\n",
        "/Paketlogistik/Pfeil active=False",
        "/Stadtleben/Planerhinweis active=True",
        "/Stadtleben/Planerstimme AudioSource.isPlaying = True\n",
        "/Stadtleben/Planerhinweis active=False",
        "/Stadtleben/Radio AudioSource.isPlaying = True\n",
        "/Stadtleben/Planerstimme active=False",
    };
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << output;
        if (found != std::string::npos) at = found + 1;
    }
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
