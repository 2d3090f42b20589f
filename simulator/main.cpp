// tirma2-sim: a ТИРМА-2 on a pseudo-terminal. Reads the options, opens the line, links its
// slave side as comN in the port-link folder and runs a session on it (Session.h) until a
// signal or a hang-up ends it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "AnswerLog.h"
#include "CommandInput.h"
#include "ConfigFile.h"
#include "PortLink.h"
#include "PtyLine.h"
#include "Session.h"
#include "SessionClock.h"
#include "SimOptions.h"
#include "Version.h"

namespace {

// What the signals asked for, kept until the session is there to take it.
volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gPowerCycle = 0;
std::atomic<sim::Session*> gSession{nullptr};
static_assert(std::atomic<sim::Session*>::is_always_lock_free, "read in signal handlers");

void onSignal(int) {
    gStop = 1;
    if (sim::Session* session = gSession.load()) session->requestStop();
}

void onPowerCycleSignal(int) {
    gPowerCycle = 1;
    if (sim::Session* session = gSession.load()) session->requestPowerCycle();
}

void installSignals() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: poll and sleeps must wake up
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = onPowerCycleSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);  // a read of the terminal from the background fails instead of stopping us
}

// Standard input, output and error that were closed get /dev/null, so that the line and
// the wake-up pipe never take their numbers (and error messages never reach the line).
void fillClosedStandardFds() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

sim::CivilTime localNow() {
    const std::time_t wall = std::time(nullptr);
    std::tm local {};
    localtime_r(&wall, &local);
    return sim::CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)};
}

}  // namespace

int main(int argc, char** argv) {
    const sim::ParseResult parsed = sim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "tirma2-sim: %s\n", parsed.error.c_str());
        return 2;
    }
    sim::Options options = parsed.options;
    if (options.help) {
        std::fputs(sim::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tirma2-sim %s\n", TIRMA2_VERSION);
        return 0;
    }

    fillClosedStandardFds();
    installSignals();

    std::string error;
    if (!options.configPath.empty() &&
        sim::loadDeviceConfig(options.configPath, options.baudGiven, options.device, error) == sim::ConfigLoad::Failed) {
        std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
        return 2;
    }
    options.device.start = localNow();

    // A capture answers in place of the model, at the speed it began at unless --baud says.
    sim::Replay replay;
    if (!options.replayPath.empty()) {
        if (!replay.load(options.replayPath, error)) {
            std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
            return 2;
        }
        if (!options.baudGiven && replay.firstBaud() > 0 && sim::speedCode(replay.firstBaud()) >= 0)
            options.device.baud = replay.firstBaud();
    }

    sim::AnswerLog answerLog;
    if (!options.answerLogPath.empty() && !answerLog.open(options.answerLogPath, error)) {
        std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
        return 2;
    }

    sim::PtyLine line;
    if (!line.open(options.device.baud, error)) {
        std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
        return 1;
    }
    if (!line.warning().empty()) std::fprintf(stderr, "tirma2-sim: warning: %s\n", line.warning().c_str());

    sim::PortLink link;
    if (!link.create(options.com, line.slavePath(), error)) {
        std::fprintf(stderr, "tirma2-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("tirma2-sim: COM%d -> %s (device %u, %d baud)\n", options.com, line.slavePath().c_str(),
                unsigned(options.device.number), int(options.device.baud));
    std::fflush(stdout);

    sim::MonotonicClock clock;
    sim::CommandInput commands(STDIN_FILENO);
    sim::Session session(options, line, clock, answerLog);
    session.setCommandInput(&commands);
    if (!options.replayPath.empty()) session.setReplay(&replay);
    gSession.store(&session);
    // Signals that came before the session was there.
    if (gStop) session.requestStop();
    if (gPowerCycle) session.requestPowerCycle();

    const int rc = session.run();
    session.drain();
    gSession.store(nullptr);
    line.close();  // the program's end of the line sees the hang-up now
    link.remove();
    if (options.stats) {
        std::fputs(session.stats().line().c_str(), stdout);
        std::fflush(stdout);
    }
    return rc;
}
