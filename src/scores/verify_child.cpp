// The closing-in before the game runs. The seccomp filter is a list of what is refused (each
// refused call fails with EPERM, nothing is killed), over a default of allowing: the game's
// headless replay, the C library and a sanitized build's run-time use more calls than a list of
// the allowed would keep right. What it refuses is what a hostile replay would need to reach
// beyond its own process: sockets, exec, new processes (threads stay allowed), ptrace, signals to
// other processes, and every call that makes, writes, renames, removes or changes a file. Opening
// for reading stays allowed, and so does writing to the descriptors it was given (its report's
// pipe, /dev/null); RLIMIT_FSIZE 0 keeps even an inherited file from growing.
#include "scores/verify_child.h"

#include "scores/game_body.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

bool Limit(int resource, rlim_t soft, rlim_t hard) {
    rlimit limit = {soft, hard};
    return setrlimit(resource, &limit) == 0;
}

bool Deny(scmp_filter_ctx filter, int call, int error = EPERM) {
    return seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0) == 0;
}

// Refused when the argument has any of `bits`.
bool DenyFlags(scmp_filter_ctx filter, int call, unsigned argument, unsigned long bits) {
    for (unsigned long bit = 1; bit; bit <<= 1)
        if (bits & bit) {
            scmp_arg_cmp has = {argument, SCMP_CMP_MASKED_EQ, bit, bit};
            if (seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), call, 1, &has) != 0) return false;
        }
    return true;
}

bool CloseIn() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return false;
    bool ok = true;
    const int refused[] = {
        SCMP_SYS(socket),
        SCMP_SYS(socketpair),
        SCMP_SYS(connect),
        SCMP_SYS(bind),
        SCMP_SYS(listen),
        SCMP_SYS(accept),
        SCMP_SYS(accept4),
        SCMP_SYS(sendto),
        SCMP_SYS(sendmsg),
        SCMP_SYS(sendmmsg),
        SCMP_SYS(execve),
        SCMP_SYS(execveat),
        SCMP_SYS(fork),
        SCMP_SYS(vfork),
        SCMP_SYS(ptrace),
        SCMP_SYS(process_vm_readv),
        SCMP_SYS(process_vm_writev),
        SCMP_SYS(creat),
        SCMP_SYS(mkdir),
        SCMP_SYS(mkdirat),
        SCMP_SYS(mknod),
        SCMP_SYS(mknodat),
        SCMP_SYS(unlink),
        SCMP_SYS(unlinkat),
        SCMP_SYS(rmdir),
        SCMP_SYS(rename),
        SCMP_SYS(renameat),
        SCMP_SYS(renameat2),
        SCMP_SYS(link),
        SCMP_SYS(linkat),
        SCMP_SYS(symlink),
        SCMP_SYS(symlinkat),
        SCMP_SYS(truncate),
        SCMP_SYS(ftruncate),
        SCMP_SYS(fallocate),
        SCMP_SYS(chmod),
        SCMP_SYS(fchmod),
        SCMP_SYS(fchmodat),
        SCMP_SYS(chown),
        SCMP_SYS(fchown),
        SCMP_SYS(lchown),
        SCMP_SYS(fchownat),
        SCMP_SYS(utimensat),
        SCMP_SYS(utimes),
        SCMP_SYS(setxattr),
        SCMP_SYS(lsetxattr),
        SCMP_SYS(fsetxattr),
        SCMP_SYS(removexattr),
        SCMP_SYS(lremovexattr),
        SCMP_SYS(fremovexattr),
        SCMP_SYS(mount),
        SCMP_SYS(umount2),
        SCMP_SYS(pivot_root),
        SCMP_SYS(chroot),
        SCMP_SYS(setns),
        SCMP_SYS(unshare),
        SCMP_SYS(kill),
        SCMP_SYS(tkill),
        SCMP_SYS(rt_sigqueueinfo),
        SCMP_SYS(memfd_create),
        SCMP_SYS(io_uring_setup),
        SCMP_SYS(bpf),
        SCMP_SYS(perf_event_open),
        SCMP_SYS(userfaultfd),
    };
    for (int call : refused)
        ok = ok && Deny(filter, call);
    // Calls whose arguments a filter cannot read: refused as unknown, so that the C library
    // falls back to the ones above.
    ok = ok && Deny(filter, SCMP_SYS(clone3), ENOSYS) && Deny(filter, SCMP_SYS(openat2), ENOSYS);
    // A new thread shares the process; a new process (clone without CLONE_THREAD) is refused.
    scmp_arg_cmp process = {0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0};
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1, &process) == 0;
    // Opening to write or to make: refused; to read: allowed.
    unsigned long writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    ok = ok && DenyFlags(filter, SCMP_SYS(open), 1, writing) &&
         DenyFlags(filter, SCMP_SYS(openat), 2, writing);
    // Signals go to itself only (abort, a sanitizer's report).
    scmp_arg_cmp other = {0, SCMP_CMP_NE, static_cast<scmp_datum_t>(getpid()), 0};
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(tgkill), 1, &other) == 0;
    // No typing into a terminal it might still have.
    scmp_arg_cmp typing = {1, SCMP_CMP_EQ, TIOCSTI, 0};
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1, &typing) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace

bool EnterVerifierSandbox(unsigned long cpuSeconds, unsigned long long memoryBytes) {
    rlim_t cpu = rlim_t(cpuSeconds);
    rlim_t memory = rlim_t(memoryBytes);
    bool ok = Limit(RLIMIT_CPU, cpu, cpu + 1) && Limit(RLIMIT_CORE, 0, 0) && Limit(RLIMIT_FSIZE, 0, 0) &&
              Limit(RLIMIT_NOFILE, 64, 64);
#if !defined(__SANITIZE_ADDRESS__)
    // A sanitized build maps terabytes of shadow memory up front: no address-space limit there.
    if (memory > 0) ok = ok && Limit(RLIMIT_AS, memory, memory);
#else
    (void)memory;
#endif
    // A file it might write past the limit fails the write rather than ending it by a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    // A server killed outright takes its verifications with it.
    ok = ok && prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0 && getppid() != 1;
    ok = ok && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return ok && PrepareGameBody() && CloseIn();
}

int RunVerifyChild(int argc, char** argv) {
    if (argc != 5) return 1;
    if (!EnterVerifierSandbox(std::strtoul(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10)))
        return 1;
    return RunGameBody(argv[4]);
}
