// The replay's report: play watched frame by frame (the lanes' states as the game left them, the
// frame's start on the recorded clock), the journal's judgement read at the end, and the JSON
// written by nlohmann's library. Everything the frames note into is reserved at start; a report
// of a very long run may grow its lists of matches and darts, never in a frame without one.
#include "report/replay_report.h"

#include "game/lane.h"
#include "game/play_watch.h"
#include "journal/journal.h"
#include "platform/saved_file.h"
#include "platform/warn.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t MATCHES_RESERVED = 1024;
constexpr size_t THROWS_RESERVED = MATCHES_RESERVED * GAME_COUNT * LANE_COUNT;
// A frame takes at least 13 ms of the recorded clock: a second of play is some 77 frames.
constexpr size_t PACE_RING = 1024;
constexpr uint64_t PACE_STRETCH_MS = 1000;

struct ThrowFacts {
    int game; // 1..3
    int lane; // 1..3, as the keypad's keys
    bool wounded;
    uint32_t goFrame; // caught only
    uint32_t keyFrame;
    uint32_t reactionMs; // caught only
    int32_t points;
};

struct MatchFacts {
    int32_t scores[GAME_COUNT];
    bool raisedBest;
    uint32_t startFrame;
    uint32_t endFrame;
    size_t firstThrow;
    size_t throwCount;
};

struct Report {
    std::vector<MatchFacts> matches;
    std::vector<ThrowFacts> throws;
    bool inMatch;
    // The lanes as the last frame of play left them, and their GO.
    int8_t laneState[LANE_COUNT];
    uint32_t goFrame[LANE_COUNT];
    uint32_t goClock[LANE_COUNT];
    // The pace: the frames of play of each game, from its first to the one that settles its last
    // lane, joined from game to game.
    bool gameSettled;
    bool havePlayClock;
    uint32_t playClock;
    uint64_t playIntervals;
    uint64_t playMs;
    uint32_t ring[PACE_RING];
    size_t ringFirst;
    size_t ringCount;
    uint64_t ringMs;
    bool haveSlowest;
    double slowest;
};

Report R;

// The frame being drawn: the next one the journal will count.
uint32_t FrameNow() {
    return JournalFrames() + 1;
}

void NotePace(uint32_t frameStart) {
    if (R.havePlayClock) {
        uint32_t ms = frameStart - R.playClock;
        ++R.playIntervals;
        R.playMs += ms;
        if (R.ringCount == PACE_RING) {
            R.ringMs -= R.ring[R.ringFirst];
            R.ringFirst = (R.ringFirst + 1) % PACE_RING;
            --R.ringCount;
        }
        R.ring[(R.ringFirst + R.ringCount) % PACE_RING] = ms;
        ++R.ringCount;
        R.ringMs += ms;
        // The shortest stretch of the latest frames that spans a second.
        while (R.ringCount > 1 && R.ringMs - R.ring[R.ringFirst] >= PACE_STRETCH_MS) {
            R.ringMs -= R.ring[R.ringFirst];
            R.ringFirst = (R.ringFirst + 1) % PACE_RING;
            --R.ringCount;
        }
        if (R.ringMs >= PACE_STRETCH_MS) {
            double pace = double(R.ringCount) * 1000.0 / double(R.ringMs);
            if (!R.haveSlowest || pace < R.slowest) R.slowest = pace;
            R.haveSlowest = true;
        }
    }
    R.playClock = frameStart;
    R.havePlayClock = true;
}

void BeginMatch() {
    MatchFacts facts{};
    for (int32_t& score : facts.scores)
        score = SCORE_NOT_PLAYED;
    facts.startFrame = FrameNow();
    facts.endFrame = facts.startFrame;
    facts.firstThrow = R.throws.size();
    R.matches.push_back(facts);
    R.inMatch = true;
}

void NoteScores(const MatchState& match) {
    MatchFacts& facts = R.matches.back();
    std::copy(match.gameScores, match.gameScores + GAME_COUNT, facts.scores);
    facts.endFrame = FrameNow();
}

void NoteLanes(const MatchState& match) {
    uint32_t frame = FrameNow();
    for (int i = 0; i < LANE_COUNT; ++i) {
        const Lane& lane = match.lanes[i];
        int8_t before = R.laneState[i];
        R.laneState[i] = lane.state;
        if (before == lane.state) continue;
        // GO comes before the dart in a frame: a creature caught at GO went from waiting to caught.
        if (before == LANE_WAIT && lane.state != LANE_FOUL) {
            R.goFrame[i] = frame;
            R.goClock[i] = match.frameStart;
        }
        if (lane.state != LANE_CAUGHT && lane.state != LANE_FOUL) continue;
        ThrowFacts dart{};
        dart.game = match.gameIndex + 1;
        dart.lane = i + 1;
        dart.wounded = lane.state == LANE_FOUL;
        dart.keyFrame = frame;
        if (!dart.wounded) {
            dart.goFrame = R.goFrame[i];
            dart.reactionMs = match.frameStart - R.goClock[i];
        }
        dart.points = LanePoints(lane);
        R.throws.push_back(dart);
        ++R.matches.back().throwCount;
    }
}

void Watch(PlayMoment moment, const MatchState& match) {
    switch (moment) {
    case PlayMoment::GameStarts:
        if (match.gameIndex == 0 || !R.inMatch) BeginMatch();
        for (int i = 0; i < LANE_COUNT; ++i)
            R.laneState[i] = match.lanes[i].state;
        R.gameSettled = false;
        R.havePlayClock = false;
        break;
    case PlayMoment::PlayFrame:
        if (!R.gameSettled) NotePace(match.frameStart);
        NoteLanes(match);
        NoteScores(match);
        if (LanesSettled(match.lanes)) R.gameSettled = true;
        break;
    case PlayMoment::ResultFrame:
        NoteScores(match);
        if (match.bestAnnounced) R.matches.back().raisedBest = true;
        if (match.scene == SCENE_NEW_MATCH) R.inMatch = false;
        break;
    }
}

double Rounded(double pace) {
    return std::round(pace * 100.0) / 100.0;
}

const char* FailureOf(int status, const ReplayOutcome& outcome) {
    switch (status) {
    case REPLAY_MATCHES:
        return outcome.stopped ? "stopped" : nullptr;
    case 1:
        return "no_display";
    case REPLAY_UNREADABLE:
        return "damaged";
    case REPLAY_DIVERGES:
        return "diverges";
    case REPLAY_CUT_SHORT:
        return "cut_short";
    default:
        return "output_failed";
    }
}

std::string ReasonOf(int status, const ReplayOutcome& outcome) {
    if (status == 1) return "no display can be opened";
    if (status > REPLAY_CUT_SHORT)
        return "the run's frames, sound or standard output could not all be written";
    return outcome.reason;
}

nlohmann::ordered_json Nullable(int64_t value) {
    return value < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(value);
}

nlohmann::ordered_json MatchJson(const MatchFacts& facts) {
    using Json = nlohmann::ordered_json;
    int32_t total = 0;
    for (int32_t score : facts.scores)
        if (score != SCORE_NOT_PLAYED) total += score;
    Json throws = Json::array();
    for (size_t t = facts.firstThrow; t < facts.firstThrow + facts.throwCount; ++t) {
        const ThrowFacts& dart = R.throws[t];
        Json one;
        one["game"] = dart.game;
        one["lane"] = dart.lane;
        one["go_frame"] = dart.wounded ? Json(nullptr) : Json(dart.goFrame);
        one["key_frame"] = dart.keyFrame;
        one["reaction_ms"] = dart.wounded ? Json(nullptr) : Json(dart.reactionMs);
        one["points"] = dart.points;
        one["wounded"] = dart.wounded;
        throws.push_back(one);
    }
    Json match;
    match["scores"] = facts.scores;
    match["total"] = total;
    match["complete"] = facts.scores[GAME_COUNT - 1] != SCORE_NOT_PLAYED;
    match["raised_best"] = facts.raisedBest;
    match["start_frame"] = facts.startFrame;
    match["end_frame"] = facts.endFrame;
    match["throws"] = throws;
    return match;
}

// Standard output, a pipe or a device: written as they are.
bool WriteAsItIs(int fd, const std::string& text, std::string* why) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void StartReplayReport() {
    R.matches.reserve(MATCHES_RESERVED);
    R.throws.reserve(THROWS_RESERVED);
    SetPlayWatcher(Watch);
}

std::string ReplayReportText(int status, const char* gameVersion) {
    using Json = nlohmann::ordered_json;
    const ReplayOutcome& outcome = JournalReplayOutcome();
    const char* failure = FailureOf(status, outcome);
    Json report;
    report["report"] = 1;
    report["game_version"] = gameVersion;
    // The file's own text, whatever its bytes: the library escapes what JSON must, and a byte
    // that is no UTF-8 becomes U+FFFD.
    report["recorded_version"] = outcome.versionKnown ? Json(outcome.recordedVersion) : Json(nullptr);
    report["same_version"] =
        outcome.versionKnown ? Json(outcome.recordedVersion == gameVersion) : Json(nullptr);
    report["replay_format"] = outcome.formatVersion > 0 ? Json(outcome.formatVersion) : Json(nullptr);
    report["status"] = status;
    report["verdict"] = failure == nullptr ? "verified" : "rejected";
    report["failure"] = failure ? Json(failure) : Json(nullptr);
    report["reason"] = ReasonOf(status, outcome);
    bool framed = failure && (status == REPLAY_DIVERGES || status == REPLAY_CUT_SHORT || outcome.stopped);
    report["failure_frame"] = framed ? Nullable(outcome.failureFrame) : Json(nullptr);
    report["failure_byte"] = status == REPLAY_UNREADABLE ? Nullable(outcome.failureByte) : Json(nullptr);
    report["frames"] = outcome.taken ? JournalFrames() : 0;
    report["recorded_frames"] = outcome.taken ? Json(outcome.recordedFrames) : Json(nullptr);
    if (outcome.taken && outcome.endKnown) {
        Json final;
        final["scores"] = outcome.scores;
        final["best"] = outcome.best;
        report["final"] = final;
    } else {
        report["final"] = nullptr;
    }
    bool paced = outcome.taken && R.playIntervals > 0 && R.playMs > 0;
    double pace = paced ? double(R.playIntervals) * 1000.0 / double(R.playMs) : 0;
    // Play shorter than a second in all is one stretch.
    double slowest = R.haveSlowest ? R.slowest : pace;
    report["play_pace"] = paced ? Json(Rounded(pace)) : Json(nullptr);
    report["slowest_pace"] = paced ? Json(Rounded(slowest)) : Json(nullptr);
    Json matches = Json::array();
    if (outcome.taken)
        for (const MatchFacts& facts : R.matches)
            matches.push_back(MatchJson(facts));
    report["matches"] = matches;
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteReplayReport(const std::string& path, int status, const char* gameVersion) {
    std::string text = ReplayReportText(status, gameVersion);
    std::string why;
    if (path == "-") {
        std::fflush(stdout);
        if (WriteAsItIs(STDOUT_FILENO, text, &why)) return true;
        Warn("cannot write the report to standard output: %s", why.c_str());
        return false;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            Warn("cannot write the report %s: it is a directory", path.c_str());
            return false;
        }
        int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        bool written = fd >= 0 && WriteAsItIs(fd, text, &why);
        if (fd < 0) why = std::strerror(errno);
        if (fd >= 0 && close(fd) != 0 && written) {
            written = false;
            why = std::strerror(errno);
        }
        if (!written) Warn("cannot write the report %s: %s", path.c_str(), why.c_str());
        return written;
    }
    SavedFileWay way;
    way.wholeOnly = true;
    way.syncNow = false;
    SavedFileStore stored =
        StoreSavedFileWay(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), way);
    return stored == SavedFileStore::Stored;
}
