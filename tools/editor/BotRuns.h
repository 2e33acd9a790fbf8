#pragma once

// The game's bots played on the level as it is in the editor: each run is the game itself,
// headless, in the background, on a copy of the resources that holds the level as the
// editor has it. The runs report their results as they end.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace editor {

class LevelDocument;

struct BotRun {
    int seed = 0;
    enum class State { Running, Won, Lost, Unfinished, Failed } state = State::Running;
    int livesLost = 0;
    int seconds = 0;
    std::string error;  // when Failed: the game's last line
};

class BotRuns {
public:
    // `game` is the game's binary; `frames` the length of a run at 60 frames a second.
    BotRuns(std::string game, std::string assetsRoot, int frames = 7200)
        : game_(std::move(game)), assets_(std::move(assetsRoot)), frames_(frames) {}
    ~BotRuns();
    BotRuns(const BotRuns&) = delete;
    BotRuns& operator=(const BotRuns&) = delete;

    // Starts `runs` runs (seeds 1..runs) of the careful or the careless bot on `doc`, after
    // stopping any runs still going. Gives the reason when they cannot start, else empty.
    std::string Start(const LevelDocument& doc, bool careless, int runs);
    void Stop();
    bool Careless() const { return careless_; }
    bool Running() const;
    std::vector<BotRun> Results() const;
    // "careful bot: 3 of 5 won, 2 lost; lives lost 0 1 0 2 0" (or how many are still running).
    std::string Summary() const;

private:
    void Play(size_t index, int level, std::vector<std::string> args);

    std::string game_, assets_;
    int frames_;
    bool careless_ = false;
    std::string copy_;  // the resources copy the runs play on
    mutable std::mutex mutex_;
    std::vector<BotRun> runs_;
    std::vector<pid_t> pids_;
    std::vector<std::thread> threads_;
};

// The result line a run of the game's bot writes for level `level`, read into `run`; false
// when `output` has none.
bool ReadBotResult(const std::string& output, int level, BotRun& run);

}  // namespace editor
