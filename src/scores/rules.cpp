// The names, the ids and the judgement of a report. The report is the game's own JSON (its
// `--report` output); anything in it that is missing or of the wrong kind rejects the replay
// rather than guessing.
#include "scores/rules.h"

#include "scores/limits.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

using nlohmann::json;

// Decides what may enter the board: it checks names and ids, and turns the end of a verification
// run into a Verdict. JudgeReport is the way in for runs: it parses the printed text and hands it
// to Judge, which tests version, run status, report, match and pace in that order, and the first
// failure becomes the reason. The small readers ending in Or give a fallback for a missing or
// mistyped field, and the fallbacks at the deciding tests are mostly values that fail them.
// Nothing is shared between calls, so these functions need no locking.
bool ValidName(const std::string& name, std::string* why) {
    if (name.empty() || name.size() > SCORES_NAME_MAX) {
        *why = "a name has 1 to 16 characters";
        return false;
    }
    // Bytes outside ASCII match none of these ranges, so an accepted name has one byte per
    // character and the size test above counts characters.
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                  c == '-' || c == '_';
        if (!ok) {
            *why = "a name has only letters A-Z and a-z, digits, spaces, '-' and '_'";
            return false;
        }
    }
    // front() and back() need a non-empty string, which the first test has ensured.
    if (name.front() == ' ' || name.back() == ' ') {
        *why = "a name neither starts nor ends with a space";
        return false;
    }
    return true;
}

// Changes only A-Z, whatever the locale: "Al-X 9" gives "al-x 9".
std::string NameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}

// Upper-case digits are refused too, so a digest has a single accepted spelling.
bool ValidId(const std::string& id) {
    if (id.size() != 64) return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The report's fields, each of which may be null (or missing) where it does not apply: the
// fallback then.
long NumberOr(const json& object, const char* key, long fallback) {
    // find() on a value that is not an object gives end(), so a null report yields the fallback
    // instead of throwing. FailureReason relies on this when the run printed no valid JSON.
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    return it->get<long>();
}

double RealOr(const json& object, const char* key, double fallback) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

bool BoolOr(const json& object, const char* key, bool fallback) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

std::string TextOr(const json& object, const char* key, const std::string& fallback) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

// The reason of a run the game did not verify, from its status and the report's fields.
std::string FailureReason(const VerifierEnd& end, const json& report) {
    // The two limits come before the signal, since a child killed for passing one may carry a
    // signal as well, and the limit says more.
    if (end.timedOut)
        return "the verification took longer than " + std::to_string(SCORES_VERIFY_WALL_SECONDS) + " s";
    if (end.tooMuch) return "the verification printed more than a report";
    if (end.signal != 0) return "the verification stopped (signal " + std::to_string(end.signal) + ")";
    switch (end.exitStatus) {
    case 2: {
        // Byte 0 is a real position, so -1 marks a missing field and leaves the plain "damaged".
        long byte = NumberOr(report, "failure_byte", -1);
        return byte >= 0 ? "damaged near byte " + std::to_string(byte) : "damaged";
    }
    case 3: {
        long frame = NumberOr(report, "failure_frame", -1);
        return frame >= 0 ? "diverges at frame " + std::to_string(frame) : "diverges";
    }
    case 4:
        return "cut short";
    default:
        return "the verification failed (status " + std::to_string(end.exitStatus) + ")";
    }
}

Verdict Reject(std::string reason) {
    Verdict verdict;
    verdict.reason = std::move(reason);
    return verdict;
}

Verdict Judge(const VerifierEnd& end, const json& report) {
    Verdict verdict;
    if (report.is_object()) verdict.recordedVersion = TextOr(report, "recorded_version", "");
    // Another version's replay is named as such: its divergence would say less.
    if (report.is_object() && !BoolOr(report, "same_version", true))
        return Reject("recorded by another version (" + verdict.recordedVersion + ")");
    if (end.timedOut || end.tooMuch || end.signal != 0 || end.exitStatus != 0)
        return Reject(FailureReason(end, report));
    // Exit status 0 is not enough: the report must agree. Each fallback differs from the value
    // wanted (0 against 1, -1 against 0, "" against "verified"), so a missing field rejects.
    if (!report.is_object() || NumberOr(report, "report", 0) != 1 || NumberOr(report, "status", -1) != 0 ||
        TextOr(report, "verdict", "") != "verified")
        return Reject("the verification gave no report");
    verdict.frames = NumberOr(report, "frames", 0);
    verdict.pace = RealOr(report, "play_pace", 0.0);
    verdict.slowestPace = RealOr(report, "slowest_pace", 0.0);
    // The best complete match: a replay starts from its own best file, so the final best may not
    // have been made in it.
    const json* chosen = nullptr;
    // Starting at -1 means a match without a total is never chosen. The strict comparison keeps
    // the first of equals: totals 120, 150, 150 choose the second match.
    long chosenTotal = -1;
    // The report is const, and operator[] on a const object requires the key to exist, hence
    // contains() first. The pointer kept in chosen points into the report, which outlives this
    // call.
    if (report.contains("matches") && report["matches"].is_array())
        for (const json& match : report["matches"]) {
            if (!match.is_object() || !BoolOr(match, "complete", false)) continue;
            long total = NumberOr(match, "total", -1);
            if (total > chosenTotal) {
                chosen = &match;
                chosenTotal = total;
            }
        }
    if (!chosen) return Reject("no complete match in the replay");
    // A missing pace was read as 0.0, so it fails any positive minimum.
    if (verdict.pace < SCORES_PACE_MIN)
        return Reject("implausible: played at " + Format("%.1f", verdict.pace) +
                      " frames a second (at least " + Format("%.0f", SCORES_PACE_MIN) + ")");
    // The average can hide a short slowed stretch, so the slowest second has to pass the same
    // minimum.
    if (verdict.slowestPace < SCORES_PACE_MIN)
        return Reject("implausible: slowed to " + Format("%.1f", verdict.slowestPace) +
                      " frames a second for a second of play (at least " + Format("%.0f", SCORES_PACE_MIN) +
                      ")");
    auto found = chosen->find("scores");
    if (found == chosen->end() || !found->is_array() || found->size() != 3)
        return Reject("the verification gave no report");
    const json& scores = *found;
    // A score that is not a number becomes -1 and does not reject the match.
    for (int i = 0; i < 3; ++i)
        verdict.scores[i] = scores[i].is_number() ? scores[i].get<int>() : -1;
    verdict.total = int(chosenTotal);
    if (report.contains("final") && report["final"].is_object())
        verdict.best = int(NumberOr(report["final"], "best", 0));
    std::vector<int> reactions;
    if (chosen->contains("throws") && (*chosen)["throws"].is_array())
        for (const json& one : (*chosen)["throws"]) {
            // Throws without a numeric reaction are left out of both the median and the
            // false-start test.
            if (!one.is_object() || !one.contains("reaction_ms") || !one["reaction_ms"].is_number()) continue;
            int ms = one["reaction_ms"].get<int>();
            reactions.push_back(ms);
            // A reaction of exactly the minimum is no false start. The flag does not reject: the
            // verdict still ends up verified.
            if (ms < SCORES_REACTION_MIN_MS) verdict.falseStart = true;
        }
    if (!reactions.empty()) {
        std::sort(reactions.begin(), reactions.end());
        size_t n = reactions.size();
        // With 180, 210, 250, 300 the middle pair gives (210 + 250) / 2 = 230; with three values
        // the one at index 1 is taken. With no reactions at all the field stays -1.
        verdict.medianReactionMs = n % 2 ? reactions[n / 2] : (reactions[n / 2 - 1] + reactions[n / 2]) / 2;
    }
    // Compact, on one line. The replace handler substitutes invalid UTF-8, where the default one
    // would throw.
    verdict.matchJson = chosen->dump(-1, ' ', false, json::error_handler_t::replace);
    // Set last: each earlier return goes through Reject, whose fresh Verdict has verified false.
    verdict.verified = true;
    return verdict;
}

} // namespace

Verdict JudgeReport(const VerifierEnd& end) {
    // With exceptions off, text that does not parse comes back as a discarded value. It is passed
    // on as null, so that Judge can still give the reason from how the run ended.
    json report = json::parse(end.report, nullptr, false);
    try {
        return Judge(end, report.is_discarded() ? json() : report);
    } catch (const json::exception&) {
        // A field of the wrong kind where the schema names one.
        return Reject("the verification gave no report");
    }
}
