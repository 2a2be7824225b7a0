// Every limit of the score board in one place: docs/scores.md states each of them, and the server
// checks each before it spends anything on what it limits.
#pragma once

#include <cstddef>

// An upload's replay, and the whole body around it (a form's fields and boundaries).
constexpr size_t SCORES_REPLAY_MAX = 4u << 20;
constexpr size_t SCORES_BODY_MAX = SCORES_REPLAY_MAX + (64u << 10);
// A player's name: 1 to 16 of ASCII letters, digits, space, '-' and '_'.
constexpr size_t SCORES_NAME_MAX = 16;
// Uploads an address may make in a minute, on each server.
constexpr int SCORES_UPLOADS_PER_MINUTE = 10;
// Replays waiting at most; past it uploads get 503 with Retry-After.
constexpr int SCORES_QUEUE_DEFAULT = 1000;
constexpr int SCORES_RETRY_AFTER_SECONDS = 60;
// A socket read or write that waits longer ends the connection.
constexpr int SCORES_IO_TIMEOUT_SECONDS = 5;
constexpr int SCORES_KEEP_ALIVE_SECONDS = 5;
// Connections served at once; more wait for one of them to end.
constexpr int SCORES_HTTP_THREADS_DEFAULT = 400;
// A verification: CPU seconds, wall-clock seconds, address space of the child, its report.
constexpr int SCORES_VERIFY_CPU_SECONDS = 120;
constexpr int SCORES_VERIFY_WALL_SECONDS = 180;
constexpr size_t SCORES_VERIFY_MEMORY_MAX = 1u << 30;
constexpr size_t SCORES_REPORT_MAX = 16u << 20;
// A verification not finished by its lease (a server that died) is taken again.
constexpr int SCORES_LEASE_SECONDS = SCORES_VERIFY_WALL_SECONDS + 60;
// The board's page of entries.
constexpr int SCORES_PAGE_DEFAULT = 50;
constexpr int SCORES_PAGE_MAX = 500;
// How long an answer of /api/scores is served again while no verdict is recorded here.
constexpr int SCORES_BOARD_CACHE_MS = 1000;
// What makes a replay plausible: its pace during play, over the whole and over any second, and
// the quickest reaction that is not a false start.
constexpr double SCORES_PACE_MIN = 55.0;
constexpr int SCORES_REACTION_MIN_MS = 100;
