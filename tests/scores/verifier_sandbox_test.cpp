// The verifier's sandbox from inside: a child of the test closes itself in as the verifying child
// does, then tries what a hostile replay would need (the network, a new program or process, a
// file made or written, a signal to another) and reports each refusal; reading stays allowed.
#include "scores/verify_child.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(VerifierSandbox, RefusesWhatAReplayWouldNeedToReachOut) {
    std::string dir = MakeTempDir();
    std::string existing = dir + "/existing";
    int made = open(existing.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(made, 0);
    ASSERT_EQ(write(made, "x", 1), 1);
    close(made);
    pid_t parent = getpid();
    struct Attempt {
        const char* what;
        std::function<bool()> refused; // true when the call failed with EPERM (or ENOSYS)
    };
    const std::vector<Attempt> attempts = {
        {"socket", [] { return socket(AF_INET, SOCK_STREAM, 0) < 0 && errno == EPERM; }},
        {"a unix socket", [] { return socket(AF_UNIX, SOCK_STREAM, 0) < 0 && errno == EPERM; }},
        {"a new file",
         [&] { return open((dir + "/new").c_str(), O_WRONLY | O_CREAT, 0644) < 0 && errno == EPERM; }},
        {"a file opened to write", [&] { return open(existing.c_str(), O_RDWR) < 0 && errno == EPERM; }},
        {"a file truncated", [&] { return truncate(existing.c_str(), 0) != 0 && errno == EPERM; }},
        {"a file removed", [&] { return unlink(existing.c_str()) != 0 && errno == EPERM; }},
        {"a directory made", [&] { return mkdir((dir + "/d").c_str(), 0755) != 0 && errno == EPERM; }},
        {"a program started",
         [] {
             char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return execv("/bin/true", argv) != 0 && errno == EPERM;
         }},
        {"a process started",
         [] {
             pid_t pid = fork();
             if (pid == 0) _exit(0);
             return pid < 0 && (errno == EPERM || errno == ENOSYS);
         }},
        {"a signal to another", [parent] { return kill(parent, SIGCONT) != 0 && errno == EPERM; }},
        {"a file read",
         [&] {
             int fd = open(existing.c_str(), O_RDONLY);
             char c = 0;
             bool read = fd >= 0 && ::read(fd, &c, 1) == 1 && c == 'x';
             if (fd >= 0) close(fd);
             return !read; // reading must work: "refused" here is the failure
         }},
    };
    // The child's findings come back through a pipe it had before it closed itself in.
    int findings[2];
    ASSERT_EQ(pipe(findings), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(findings[0]);
        if (!EnterVerifierSandbox(30, 0)) _exit(1);
        int failures = 0;
        for (size_t i = 0; i < attempts.size(); ++i) {
            bool refused = attempts[i].refused();
            bool wanted = i + 1 < attempts.size(); // every one refused but the reading
            if (refused != wanted) failures |= 1 << i;
        }
        _exit(write(findings[1], &failures, sizeof failures) == sizeof failures ? 0 : 2);
    }
    close(findings[1]);
    int failures = -1;
    ssize_t got = read(findings[0], &failures, sizeof failures);
    close(findings[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the sandbox could not be entered (1) or the findings not sent (2)";
    ASSERT_EQ(got, ssize_t(sizeof failures));
    for (size_t i = 0; i < attempts.size(); ++i)
        EXPECT_EQ(failures & (1 << i), 0) << attempts[i].what;
    EXPECT_TRUE(std::filesystem::exists(existing));
    EXPECT_FALSE(std::filesystem::exists(dir + "/new"));
    EXPECT_EQ(std::filesystem::file_size(existing), 1u);
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

} // namespace
