#pragma once

// Child processes and files for the host tests that drive real programs (jackd, jalv, Xvfb, the X
// tools): a working folder with a home in it, start a program with the test's environment plus
// overrides, wait for it with a deadline, stop only what was started, and read what it wrote.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace proctools
{
using namespace std::chrono_literals;

inline std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool isDirectory (const std::string& path)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0 && S_ISDIR (st.st_mode);
}

inline bool exists (const std::string& path)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0;
}

// A fresh folder under /tmp for one test's files (logs, pictures) with an empty "home" in it for
// the programs the test starts. Removed at the end of a test that passed; kept, and named on the
// error stream, after one that failed.
class WorkFolder
{
public:
    explicit WorkFolder (const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "XXXXXX";
        if (::mkdtemp (pattern.data()) == nullptr)
            return;
        path = pattern;
        home = path + "/home";
        if (::mkdir (home.c_str(), 0755) != 0)
            home.clear();
    }

    ~WorkFolder()
    {
        if (path.empty())
            return;
        if (::testing::Test::HasFailure())
            std::cerr << "the test's files are kept in " << path << "\n";
        else
            std::system (("rm -rf '" + path + "'").c_str());
    }

    WorkFolder (const WorkFolder&) = delete;
    WorkFolder& operator= (const WorkFolder&) = delete;

    bool valid() const { return ! path.empty() && ! home.empty(); }

    std::string path, home;
};

// A child process started with the test's environment plus some overrides; output to a file.
class Child
{
public:
    Child (std::vector<std::string> args, const std::map<std::string, std::string>& env, const std::string& outputFile)
    {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            if (env.count (entry.substr (0, entry.find ('='))) == 0)
                envStrings.push_back (entry);
        }
        for (const auto& [k, v] : env)
            envStrings.push_back (k + "=" + v);

        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : envStrings) envp.push_back (e.data());
        envp.push_back (nullptr);

        pid = ::fork();
        if (pid == 0)
        {
            const int fd = ::open (outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
            {
                ::dup2 (fd, 1);
                ::dup2 (fd, 2);
                ::close (fd);
            }
            ::setpgid (0, 0);
            ::execvpe (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
    }

    // Asked to end first: a JACK server killed outright leaves its entry in the machine-wide
    // registry, which holds eight, and later servers then fail to start.
    ~Child()
    {
        if (! stop (SIGTERM, 5s))
            stop (SIGKILL, 2s);
    }

    Child (const Child&) = delete;
    Child& operator= (const Child&) = delete;

    // The raw wait status once the child has ended within the time given, else nothing.
    std::optional<int> waitFor (std::chrono::milliseconds timeout)
    {
        if (status)
            return status;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (pid > 0)
        {
            int st = 0;
            if (::waitpid (pid, &st, WNOHANG) == pid)
            {
                status = st;
                break;
            }
            if (std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for (20ms);
        }
        return status;
    }

    bool running() { return pid > 0 && ! waitFor (0ms); }

    std::optional<int> stop (int signal, std::chrono::milliseconds timeout)
    {
        if (running())
            ::kill (pid, signal);   // only the child this test started
        return waitFor (timeout);
    }

    pid_t pid = -1;

private:
    std::optional<int> status;
};

inline bool exitedCleanly (const std::optional<int>& status)
{
    return status && WIFEXITED (*status) && WEXITSTATUS (*status) == 0;
}

// Runs a short tool to its end with its output in `outputFile`; that output, or nothing when the
// tool failed or hung.
inline std::optional<std::string> runTool (std::vector<std::string> args, const std::map<std::string, std::string>& env,
                                           const std::string& outputFile, std::chrono::milliseconds timeout)
{
    Child tool (std::move (args), env, outputFile);
    if (! exitedCleanly (tool.waitFor (timeout)))
        return std::nullopt;
    return readFile (outputFile);
}

// An X server of the test's own (Xvfb with one screen of `screen`, e.g. "640x480x24"), and its
// display name once it has printed its number; empty when it did not come up within 30 s (it
// takes a fraction of a second; a machine with every core busy takes longer).
struct XServer
{
    std::unique_ptr<Child> process;
    std::string display;
};

inline XServer startXServer (const std::string& screen, const std::map<std::string, std::string>& env, const std::string& logFile)
{
    XServer x;
    x.process = std::make_unique<Child> (std::vector<std::string> { "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen },
                                         env, logFile);
    for (const auto end = std::chrono::steady_clock::now() + 30s; x.display.empty() && x.process->running() && std::chrono::steady_clock::now() < end;)
    {
        std::this_thread::sleep_for (20ms);
        std::smatch m;
        // The number comes on a line of its own, possibly after complaints about the numbers it
        // found taken; only a whole line counts.
        const auto log = readFile (logFile);
        if (std::regex_search (log, m, std::regex (R"((^|\n)(\d+)\n)")))
            x.display = ":" + m[2].str();
    }
    return x;
}

// A JACK server with the dummy backend (48 kHz, periods of 256) for programs run with `env`,
// once jack_wait sees it; null when it did not come up. jack_wait gives up at once when the
// server's socket is not there yet, so it is asked again a few times.
inline std::unique_ptr<Child> startJackServer (const std::map<std::string, std::string>& env, const std::string& logFile,
                                               const std::string& toolFile)
{
    auto jack = std::make_unique<Child> (std::vector<std::string> { "jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256" },
                                         env, logFile);
    for (int i = 0; i < 10 && jack->running(); ++i)
    {
        if (runTool ({ "jack_wait", "--wait", "--timeout", "15" }, env, toolFile, 20s))
            return jack;
        std::this_thread::sleep_for (300ms);
    }
    return nullptr;
}

// The environment for jackd and jalv.gtk3 running the built bundle: a home of the test's own (the
// settings file and user folder stay in it), the bundle found first, a JACK server of this
// process's own that nothing starts behind the test's back, and a plain UTF-8 locale.
inline std::map<std::string, std::string> hostEnvironment (const std::string& home, const std::string& jackServerPrefix)
{
    const std::string bundleDir = VINDRA_BUNDLE_DIR;
    return {
        { "HOME", home },
        { "LV2_PATH", bundleDir.substr (0, bundleDir.find_last_of ('/')) + ":/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2" },
        { "JACK_DEFAULT_SERVER", jackServerPrefix + std::to_string (::getpid()) },
        { "JACK_NO_AUDIO_RESERVATION", "1" },
        { "JACK_NO_START_SERVER", "1" },
        { "LANG", "C.UTF-8" }, { "LANGUAGE", "" }, { "LC_ALL", "" },
    };
}

// Why no host program can load the built plug-in in this build; empty where one can. A plug-in
// built with AddressSanitizer loads only into a process whose first library is the sanitizer's
// runtime, and with that runtime (Debian's GCC 12) preloaded jalv.gtk3 and Ardour hang at
// start-up, waiting for glibc's gettext lock in bindtextdomain(). Their tests are skipped there.
inline std::string whyNoPluginHost()
{
#if defined(__SANITIZE_ADDRESS__)
    return "an AddressSanitizer build: the plug-in loads only into a host with the sanitizer's runtime preloaded, "
           "and jalv.gtk3 and Ardour hang at start-up with it (in glibc's bindtextdomain)";
#else
    return {};
#endif
}
} // namespace proctools
