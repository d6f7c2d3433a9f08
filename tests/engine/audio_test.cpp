// Audio: clip lengths from WAV headers, a source's play state in game time (pitch, loop, stop,
// deactivation), the missing-clip warning, and the request list a sound front end drains.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/media/audio.h"
#include "scene/assets.h"
#include "scene/scene_file.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& s, std::uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

// A 16-bit PCM WAV of `samples` frames; `extra` is a chunk placed between "fmt " and "data".
std::string wav(std::uint32_t rate, std::uint16_t channels, std::uint32_t samples, const std::string& extra = "") {
    std::string fmt;
    put16(fmt, 1), put16(fmt, channels), put32(fmt, rate), put32(fmt, rate * channels * 2);
    put16(fmt, std::uint16_t(channels * 2)), put16(fmt, 16);
    std::string body = "WAVE";
    body += "fmt ", put32(body, std::uint32_t(fmt.size())), body += fmt;
    body += extra;
    const std::uint32_t data_size = samples * channels * 2;
    body += "data", put32(body, data_size), body += std::string(data_size, '\0');
    std::string out = "RIFF";
    put32(out, std::uint32_t(body.size()));
    return out + body;
}

struct AudioTest : ::testing::Test {
    AudioTest() {
        log::set_stdout_enabled(false);
        dir = fs::temp_directory_path() / ("cw_audio_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "sounds");
        world.assets().set_root(dir);
    }
    ~AudioTest() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; }
    AudioSource* source(const std::string& clip) {
        auto* s = world.create_object("Speaker")->add_component<AudioSource>();
        s->clip = world.service<AudioService>().clip(clip);
        return s;
    }
    // Frames of 0.1 s until the source stops (at most n); the number of frames it played.
    int frames_until_stopped(AudioSource* s, int n = 100) {
        for (int i = 1; i <= n; ++i) {
            world.step(0.1);
            if (!s->is_playing()) return i;
        }
        return -1;
    }
    fs::path dir;
    World world{fixture::game_types()};
    LogCapture logs;
};

TEST_F(AudioTest, ClipLengthComesFromTheWavHeader) {
    // An odd-sized chunk before the data is skipped with its pad byte.
    std::string list = "LIST";
    put32(list, 3);
    list += "abc";
    list.push_back('\0');
    write("sounds/mono.wav", wav(8000, 1, 4000));
    write("sounds/stereo.wav", wav(22050, 2, 22050 * 3 / 2, list));
    write("sounds/text.wav", "not a sound at all");
    write("sounds/header-only.wav", wav(8000, 1, 4000).substr(0, 36));
    EXPECT_DOUBLE_EQ(wav_length_seconds(dir / "sounds/mono.wav"), 0.5);
    EXPECT_DOUBLE_EQ(wav_length_seconds(dir / "sounds/stereo.wav"), 1.5);
    EXPECT_EQ(wav_length_seconds(dir / "sounds/text.wav"), -1);
    EXPECT_EQ(wav_length_seconds(dir / "sounds/header-only.wav"), -1);
    EXPECT_EQ(wav_length_seconds(dir / "sounds/none.wav"), -1);
    // The shipped clips are real WAV files.
    EXPECT_GT(wav_length_seconds(fs::path(CITYWALK_SOURCE_DIR) / "assets/sounds/countdown.wav"), 0.5);
    EXPECT_GT(wav_length_seconds(fs::path(CITYWALK_SOURCE_DIR) / "assets/sounds/time-up.wav"), 0.5);
}

TEST_F(AudioTest, PlaysUntilTheClipEndsInGameTimeScaledByPitch) {
    write("sounds/half.wav", wav(8000, 1, 4000)); // 0.5 s
    AudioSource* s = source("sounds/half.wav");
    world.step(0.1);
    EXPECT_FALSE(s->is_playing());
    s->Play();
    EXPECT_TRUE(s->is_playing());
    EXPECT_EQ(frames_until_stopped(s), 5);
    EXPECT_EQ(s->time(), 0.0);

    s->pitch = 2;
    s->Play();
    EXPECT_EQ(frames_until_stopped(s), 3); // 0.25 s, the frame that reaches it included

    // Play again while playing starts over.
    s->pitch = 1;
    s->Play();
    world.step(0.1), world.step(0.1), world.step(0.1);
    EXPECT_NEAR(s->time(), 0.3, 1e-6);
    s->Play();
    EXPECT_EQ(s->time(), 0.0);
    EXPECT_EQ(frames_until_stopped(s), 5);
}

TEST_F(AudioTest, StopLoopAndDeactivationEndThePlayAsExpected) {
    write("sounds/half.wav", wav(8000, 1, 4000));
    AudioSource* s = source("sounds/half.wav");
    s->loop = true;
    s->Play();
    EXPECT_EQ(frames_until_stopped(s, 30), -1); // a loop keeps playing
    EXPECT_LT(s->time(), 0.5);
    s->Stop();
    EXPECT_FALSE(s->is_playing());

    s->loop = false;
    s->Play();
    s->game_object().set_active(false);
    EXPECT_FALSE(s->is_playing());
    // An inactive source does not play, and says so.
    logs.clear();
    s->Play();
    EXPECT_FALSE(s->is_playing());
    EXPECT_TRUE(logs.contains("cannot play"));
    // Play on awake: on enabling.
    s->playOnAwake = true;
    s->game_object().set_active(true);
    EXPECT_TRUE(s->is_playing());
}

TEST_F(AudioTest, AMissingClipWarnsOnceNamingTheFileAndPlaysWithLengthZero) {
    AudioSource* s = source("sounds/hupe.wav");
    source("sounds/hupe.wav");
    EXPECT_EQ(logs.count(LogLevel::warning), 1u);
    EXPECT_TRUE(logs.contains("sounds/hupe.wav"));
    EXPECT_FALSE(s->clip.found);
    s->Play();
    EXPECT_TRUE(s->is_playing());
    EXPECT_EQ(frames_until_stopped(s), 1);
}

// A clip a scene names that cannot be played: one error line with file, object and field (and
// no second one when a component looks the clip up again); the source plays with length 0 and
// asks the front end for no file, so nothing is heard; the rest of the scene loads.
TEST_F(AudioTest, ASceneClipThatCannotBePlayedIsOneLineAndStaysSilent) {
    write("sounds/kaputt.wav", "RIFF kein WAVE");
    write("sounds/gut.wav", wav(8000, 1, 800));
    fs::create_directories(dir.parent_path() / "draussen");
    std::ofstream(dir.parent_path() / "draussen" / "x.wav", std::ios::binary) << wav(8000, 1, 800);
    const std::pair<std::string, const char*> cases[] = {
        {"sounds/fehlt.wav", "no audio file \"sounds/fehlt.wav\" under the assets folder; the source stays silent"},
        {"sounds/kaputt.wav", "\"sounds/kaputt.wav\" is no readable WAV file; the source stays silent"},
        {"../draussen/x.wav", "\"../draussen/x.wav\" is not a file name under the assets folder; refused"},
        {(dir.parent_path() / "draussen" / "x.wav").string(), "is not a file name under the assets folder; refused"},
        {"sounds\\gut.wav", "\"sounds\\gut.wav\" is not a file name under the assets folder; refused"},
    };
    AudioService& audio = world.service<AudioService>();
    audio.set_collecting(true);
    for (const auto& [clip, line] : cases) {
        SCOPED_TRACE(clip);
        // The source plays at once; the player's source is the one it adds on its first frame.
        for (const char* type : {R"("AudioSource", "playOnAwake": true, "clip")", R"("AudioPlayer", "audioClip")"}) {
            logs.clear();
            const nlohmann::json name = clip;
            auto roots = instantiate_scene(world, parse_scene_text(R"({"objects": [{"name": "Ton", "components": [
                {"type": )" + std::string(type) + ": " + name.dump() + R"(}]}, {"name": "Danach"}]})", "scenes/T.json"));
            world.step(0.1);
            ASSERT_EQ(logs.lines().size(), 1u) << type;
            const std::string& text = logs.lines()[0].text;
            EXPECT_EQ(logs.lines()[0].level, LogLevel::error);
            EXPECT_TRUE(text.starts_with("scenes/T.json: object \"/Ton\", component ")) << text;
            EXPECT_NE(text.find(line), std::string::npos) << text;
            EXPECT_NE(world.find_path("/Danach"), nullptr);
            std::vector<AudioRequest> out;
            audio.drain(out);
            for (const AudioRequest& r : out) EXPECT_TRUE(r.clip_file.empty()) << r.clip_file;
            for (GameObject* o : roots) world.destroy(o);
            world.step(0.1);
        }
    }
    fs::remove_all(dir.parent_path() / "draussen");
}

TEST_F(AudioTest, AFrontEndDrainsPlayAndStopRequestsInOrderOnlyWhileCollecting) {
    write("sounds/half.wav", wav(8000, 1, 4000));
    AudioService& audio = world.service<AudioService>();
    AudioSource* s = source("sounds/half.wav");
    s->Play();
    s->Stop();
    EXPECT_EQ(audio.pending(), 0u); // nobody listens: nothing piles up

    audio.set_collecting(true);
    s->volume = 0.5f;
    s->Play();
    s->Stop();
    s->Stop(); // not playing: no second request
    std::vector<AudioRequest> out;
    audio.drain(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, AudioRequest::play);
    EXPECT_EQ(out[0].source.get(), s);
    EXPECT_EQ(fs::path(out[0].clip_file), dir / "sounds/half.wav");
    EXPECT_FLOAT_EQ(out[0].volume, 0.5f);
    EXPECT_EQ(out[1].kind, AudioRequest::stop);
    EXPECT_EQ(audio.pending(), 0u);
}

} // namespace
} // namespace cw
