/*
 * Runs the game as child processes on a temporary copy of the resources and turns what they print
 * into results. Start prepares the copy, writes the level into it and launches one thread per run;
 * each thread goes through Play, which spawns the game, reads its output to the end and files the
 * outcome in its slot of `runs_`. The mutex guards `runs_` and `pids_` while threads are alive, so
 * Running, Results and Summary can be called at any point of a run. Stop ends the processes, joins
 * the threads and removes the copy, in that order.
 */
#include "tools/editor/BotRuns.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "engine/core/Asset.h"
#include "tools/editor/LevelDocument.h"
#include "tools/editor/NewLevel.h"

extern char** environ;

namespace editor {

namespace fs = std::filesystem;

bool ReadBotResult(const std::string& output, int level, BotRun& run) {
    // Static, so the pattern is compiled once; C++ runs the initialisation a single time even when
    // several Play threads get here together.
    static const std::regex line(
        R"(Autoplay: level (\d+), seed (\d+), (?:careless, |straight, )?(won|lost|stalled), lives lost (\d+), continues \d+, game overs \d+, (\d+) s)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // Result lines of other levels are passed over, and the first one for `level` decides.
        if (std::stoi(m[1]) != level) continue;
        // A stalled run is as good as lost: the level was not won.
        run.state = m[3] == "won" ? BotRun::State::Won : BotRun::State::Lost;
        run.livesLost = std::stoi(m[4]);
        run.seconds = std::stoi(m[5]);
        return true;
    }
    return false;
}

BotRuns::~BotRuns() {
    // Destroying a std::thread that is still joinable terminates the program, so the threads have
    // to be joined first.
    Stop();
}

void BotRuns::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A slot is 0 when it has no process. It must be skipped, as kill(0, ...) would signal the
        // editor's own process group.
        for (pid_t pid : pids_)
            if (pid > 0) kill(pid, SIGTERM);
    }
    // Joined with the mutex released, because Play takes it to file its result and would otherwise
    // never finish. `runs_` is left alone, so the results stay readable after a stop.
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    pids_.clear();
    std::error_code ec;
    if (!copy_.empty()) fs::remove_all(copy_, ec);
    copy_.clear();
}

std::string BotRuns::Start(const LevelDocument& doc, bool careless, int runs) {
    Stop();
    if (!fs::is_regular_file(game_)) return "the game is not built: " + game_ + " is missing";
    // The process id and the kind of bot are in the name, so two editors, or a careful and a
    // careless set in one editor, do not share a folder.
    copy_ = (fs::temp_directory_path() /
             ("tiptoe-edit-bots-" + std::to_string(getpid()) + (careless ? "-careless" : "")))
                .string();
    std::error_code ec;
    fs::remove_all(copy_, ec);
    fs::copy(assets_, copy_, fs::copy_options::recursive, ec);
    // `copy_` is set already, so the next Stop also removes a copy that broke off halfway.
    if (ec) return "cannot copy the resources to " + copy_ + ": " + ec.message();
    // The level goes in under its own number, or the first free one of the copy.
    std::string file;
    if (auto n = LevelNumberOf(doc.File()))
        file = (fs::path(copy_) / "Levels" / fs::path(doc.File()).filename()).string();
    else
        file = NextFreeLevelFile(copy_);
    try {
        WriteFileAtomically(file, doc.Text());
    } catch (const engine::AssetError& e) {
        return e.what();
    }
    const int level = *LevelNumberOf(file);
    careless_ = careless;
    // Both vectors get their full size before a thread starts and keep it until Stop has joined
    // them all, so each Play can rely on its index.
    std::lock_guard<std::mutex> lock(mutex_);
    runs_.assign(static_cast<size_t>(runs), BotRun{});
    pids_.assign(static_cast<size_t>(runs), 0);
    for (int i = 0; i < runs; ++i) {
        runs_[static_cast<size_t>(i)].seed = i + 1;
        std::vector<std::string> args = {game_,        "--headless",
                                         "--frames",   std::to_string(frames_),
                                         "--seed",     std::to_string(i + 1),
                                         "--assets",   copy_,
                                         "--data-dir", copy_ + "/data" + std::to_string(i + 1),
                                         "--pref",     "LevelIndex=" + std::to_string(level),
                                         "--pref",     "TutorialWasShown=1",
                                         "--autoplay"};
        if (careless) args.push_back("careless");
        threads_.emplace_back([this, i, level, args = std::move(args)]() mutable {
            Play(static_cast<size_t>(i), level, std::move(args));
        });
    }
    return {};
}

void BotRuns::Play(size_t index, int level, std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        runs_[index].state = BotRun::State::Failed;
        runs_[index].error = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The pointers lead into the strings of `args`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its write end, or the read loop below would never see the end of the
    // output.
    close(out[1]);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pids_[index] = failed ? 0 : pid;
    }
    std::string output;
    char buffer[4096];
    // Read before waiting: a child that fills the pipe blocks until someone empties it, and
    // waitpid would then wait for ever.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (!failed) waitpid(pid, &status, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    pids_[index] = 0;
    BotRun& run = runs_[index];
    // A result line counts whatever the exit status. Without one, a clean exit means Unfinished,
    // while a failed spawn, a signal or a nonzero status means Failed.
    if (ReadBotResult(output, level, run)) return;
    if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.state = BotRun::State::Failed;
        const size_t end = output.find_last_not_of('\n');
        const size_t start = end == std::string::npos ? 0 : output.rfind('\n', end);
        run.error = failed ? "cannot start " + args[0]
                           : output.substr(start == std::string::npos ? 0 : start + 1);
    } else {
        run.state = BotRun::State::Unfinished;
    }
}

bool BotRuns::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const BotRun& r : runs_)
        if (r.state == BotRun::State::Running) return true;
    return false;
}

std::vector<BotRun> BotRuns::Results() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
}

std::string BotRuns::Summary() const {
    // Works on a copy, so the lock is not held while the text is built. A win with 1 life lost, a
    // loss with 3 and a run still going give "careful bot: 1 of 3 won, 1 lost, 1 running; lives
    // lost 1 3".
    const std::vector<BotRun> runs = Results();
    if (runs.empty()) return {};
    int won = 0, lost = 0, open = 0, unfinished = 0, failed = 0;
    std::string lives;
    for (const BotRun& r : runs) {
        won += r.state == BotRun::State::Won;
        lost += r.state == BotRun::State::Lost;
        open += r.state == BotRun::State::Running;
        unfinished += r.state == BotRun::State::Unfinished;
        failed += r.state == BotRun::State::Failed;
        if (r.state == BotRun::State::Won || r.state == BotRun::State::Lost)
            lives += " " + std::to_string(r.livesLost);
    }
    std::string s = std::string(careless_ ? "careless" : "careful") +
                    " bot: " + std::to_string(won) + " of " + std::to_string(runs.size()) + " won";
    if (lost) s += ", " + std::to_string(lost) + " lost";
    if (unfinished) s += ", " + std::to_string(unfinished) + " still playing at the end";
    if (failed) s += ", " + std::to_string(failed) + " failed";
    if (open) s += ", " + std::to_string(open) + " running";
    if (!lives.empty()) s += "; lives lost" + lives;
    return s;
}

}  // namespace editor
