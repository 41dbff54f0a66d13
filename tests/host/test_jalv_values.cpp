// The plug-in's values in a real host that asks for them: jalv.gtk3's generic controls send a
// patch:Get when they open (on a JACK server with the dummy backend, on the test's own X display)
// and must be sent every parameter's value, in the atom type the bundle declares for it. jalv's
// dump of what passes between plug-in and UI (-d) is read back.

#include "LilvHost.h"
#include "ProcessTools.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <regex>

namespace
{
using namespace std::chrono_literals;

/** Parameter id -> URI of the value's atom type, for each patch:Set the plug-in sent to the UI. */
std::map<std::string, std::string> valuesSentToTheUi (const std::string& dump)
{
    // One message of the dump in Turtle, e.g. "patch:property <uri:a_tab> ;" then
    // "patch:value "1"^^xsd:int ." (floats as xsd:float, booleans as true or false).
    const std::regex set (R"(## Plugin => UI \(\d+ bytes\) ##\s*\[\]\s*a patch:Set ;\s*patch:property <[^>]*:([a-z0-9_]+)> ;\s*patch:value ("[^"]*"\^\^xsd:(\w+)|true|false) \.)");
    const std::map<std::string, std::string> atomTypes { { "float", LV2_ATOM__Float }, { "int", LV2_ATOM__Int } };
    std::map<std::string, std::string> out;
    for (std::sregex_iterator m (dump.begin(), dump.end(), set), end; m != end; ++m)
    {
        const auto literal = (*m)[3].str();
        out[(*m)[1]] = literal.empty() ? LV2_ATOM__Bool : atomTypes.count (literal) ? atomTypes.at (literal) : literal;
    }
    return out;
}
} // namespace

TEST (JalvValues, GenericControlsAskAndGetEveryValueInItsDeclaredType)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (ctest runs every test on its own Xvfb)";
    if (const auto why = proctools::whyNoPluginHost(); ! why.empty())
        GTEST_SKIP() << why;

    const proctools::WorkFolder work ("vindra_jalv_values_");
    ASSERT_TRUE (work.valid());
    const std::string log = work.path + "/jalv.log";
    const auto env = proctools::hostEnvironment (work.home, "vindra_jalv_values_");

    const auto jack = proctools::startJackServer (env, work.path + "/jackd.log", work.path + "/tool.txt");
    ASSERT_TRUE (jack) << "JACK dummy server did not start:\n" << proctools::readFile (work.path + "/jackd.log");

    {
        // Unbuffered, so that the dump can be read while jalv runs.
        proctools::Child jalv ({ "stdbuf", "-o0", "jalv.gtk3", "-g", "-d", VINDRA_LV2_URI }, env, log);
        for (int i = 0; i < 150 && valuesSentToTheUi (proctools::readFile (log)).size() < 156 && jalv.running(); ++i)
            std::this_thread::sleep_for (200ms);
        jalv.stop (SIGINT, 10s);
    }
    // A server that ends on its own leaves no entry in JACK's table of servers (it holds eight).
    jack->stop (SIGTERM, 10s);
    const auto dump = proctools::readFile (log);
    const auto sent = valuesSentToTheUi (dump);
    EXPECT_NE (dump.find ("a patch:Get ."), std::string::npos) << "jalv did not ask for the values:\n" << dump.substr (0, 2000);
    EXPECT_EQ (sent.size(), 156u);
    for (const auto& [id, type] : sent)
        EXPECT_EQ (type, host::firstValue (std::string (VINDRA_LV2_URI) + ":" + id, "http://www.w3.org/2000/01/rdf-schema#range")) << id;
}
