#include "LilvHost.h"
#include "common/ParamTable.h"

#include <gtest/gtest.h>

#include <set>

// Parameter values as a host reads them: a patch:Get for every parameter or for one is answered
// with the current values, each in the atom type the bundle declares for it, and the replies
// are spread over as many runs as the host's output buffer needs.

namespace
{
/** The URI of the atom type the bundle declares for a parameter's values (its rdfs:range). */
std::string declaredType (const std::string& id)
{
    return host::firstValue (std::string (VINDRA_LV2_URI) + ":" + id, "http://www.w3.org/2000/01/rdf-schema#range");
}

/** Sends a value in the atom type the bundle declares for the parameter, as a host does. */
void setAsDeclared (host::Instance& instance, const std::string& id, double value)
{
    const auto type = declaredType (id);
    if (type == LV2_ATOM__Int)
        instance.setParameterInt (id, (int32_t) std::lround (value));
    else if (type == LV2_ATOM__Bool)
        instance.setParameterBool (id, value != 0.0);
    else
        instance.setParameter (id, (float) value);
}

/** A value in the parameter's range away from `current`, in steps the parameter takes. */
double anotherValue (const expected::Param& p, double current)
{
    if (p.kind == expected::Kind::toggle)
        return current != 0.0 ? 0.0 : 1.0;
    if (p.interval == 1.0f)
        return current < p.max ? current + 1.0 : current - 1.0;
    // 0.3 and 0.7 of the range land on a whole tenth of the master's range as well.
    const double low = p.min + 0.3 * (p.max - p.min), high = p.min + 0.7 * (p.max - p.min);
    return std::abs (current - low) > 0.1 * (p.max - p.min) ? low : high;
}

double tolerance (const expected::Param& p)
{
    return p.kind == expected::Kind::floating && p.interval != 1.0f ? 1e-4 * (p.max - p.min) : 0.0;
}

/** Runs one block and returns the values the plug-in sent, by id; duplicates fail the test. */
std::map<std::string, host::Instance::ValueOut> runAndCollect (host::Instance& instance)
{
    instance.run (64);
    std::map<std::string, host::Instance::ValueOut> byId;
    for (const auto& message : instance.valuesOut())
    {
        EXPECT_FALSE (message.type.empty()) << "a patch:Set without a parameter or a value";
        EXPECT_TRUE (byId.emplace (message.id, message).second) << message.id << " sent twice in one run";
    }
    return byId;
}
} // namespace

TEST (ParameterValues, GetForAllIsAnsweredWithEveryCurrentValueInItsDeclaredType)
{
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    const auto params = expected::params();

    instance.patchGet();
    const auto start = runAndCollect (instance);
    ASSERT_EQ (start.size(), params.size()) << "every parameter answers a patch:Get for all";

    // Every value moves; the host's own changes are not echoed back, the next patch:Get sees them.
    std::map<std::string, double> set;
    for (const auto& p : params)
    {
        set[p.id] = anotherValue (p, start.at (p.id).value);
        setAsDeclared (instance, p.id, set[p.id]);
    }
    EXPECT_TRUE (runAndCollect (instance).empty());

    instance.patchGet();
    const auto replies = runAndCollect (instance);
    ASSERT_EQ (replies.size(), params.size());
    for (const auto& p : params)
    {
        SCOPED_TRACE (p.id);
        const auto& reply = replies.at (p.id);
        EXPECT_EQ (reply.type, declaredType (p.id));
        EXPECT_NEAR (reply.value, set[p.id], tolerance (p));
    }
}

TEST (ParameterValues, GetForOneIsAnsweredForThatOneOnly)
{
    struct Case { const char* id; const char* subject; double value; const char* type; };
    const std::string plugin = VINDRA_LV2_URI;
    const Case cases[] = {
        { "a_niva", "", 0.25, LV2_ATOM__Float },
        { "master", plugin.c_str(), -7.5, LV2_ATOM__Float }, // the plug-in named as the subject
        { "f1_typ", "", 6, LV2_ATOM__Int },
        { "a_okt", "", -2, LV2_ATOM__Int },
        { "dl_pingpong", "", 0, LV2_ATOM__Bool },
        { "e3_loop", "", 1, LV2_ATOM__Bool },
        // Not answered: a property that is no parameter, and another object than the plug-in.
        { "no_such_id", "", 0, nullptr },
        { "brus", "urn:vindra-test:another-object", 0.5, nullptr },
    };
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setAsDeclared (instance, c.id, c.value);
        instance.run (64);
        instance.patchGet (c.id, c.subject);
        const auto replies = runAndCollect (instance);
        if (c.type == nullptr)
        {
            EXPECT_TRUE (replies.empty());
            continue;
        }
        ASSERT_EQ (replies.size(), 1u);
        ASSERT_EQ (replies.count (c.id), 1u);
        EXPECT_EQ (replies.at (c.id).type, c.type);
        EXPECT_NEAR (replies.at (c.id).value, c.value, 1e-4);
    }
}

TEST (ParameterValues, SmallOutputBufferSpreadsTheRepliesOverRunsAndKeepsTheMidi)
{
    // Output buffers (bytes) that hold one reply beside the block's MIDI, a dozen, and most of them.
    const uint32_t capacities[] = { 200, 1024, 8192 };
    const std::vector<std::vector<uint8_t>> midi { { 0x90, 60, 100 }, { 0x80, 60, 0 } };
    const auto params = expected::params();
    for (const auto capacity : capacities)
    {
        SCOPED_TRACE (capacity);
        host::Instance instance;
        ASSERT_TRUE (instance.valid());
        instance.outputCapacity = capacity;
        instance.patchGet();
        std::set<std::string> answered;
        int runs = 0;
        for (; runs < 400 && answered.size() < params.size(); ++runs)
        {
            instance.midi (1, { 0x90, 60, 100 });
            instance.midi (2, { 0x80, 60, 0 });
            const auto replies = runAndCollect (instance);
            EXPECT_EQ (instance.midiOut(), midi) << "run " << runs;
            ASSERT_FALSE (replies.empty()) << "no reply in run " << runs << " with " << answered.size() << " answered";
            for (const auto& [id, reply] : replies)
            {
                EXPECT_TRUE (answered.insert (id).second) << id << " answered twice";
                EXPECT_EQ (reply.type, declaredType (id)) << id;
            }
        }
        EXPECT_EQ (answered.size(), params.size());
        EXPECT_TRUE (runAndCollect (instance).empty()) << "replies after all were answered";
        if (capacity == capacities[0])
            EXPECT_EQ (runs, (int) params.size()) << "one reply a run";
    }
}

TEST (ParameterValues, ProgramChangesGoOutInTheDeclaredTypes)
{
    // A program change notifies the host of every parameter it sets.
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    instance.run (64);
    ASSERT_TRUE (host::restorePreset (instance, std::string (VINDRA_LV2_URI) + ":preset2"));
    const auto notices = runAndCollect (instance);
    ASSERT_EQ (notices.size(), expected::params().size());
    std::map<std::string, int> types;
    for (const auto& [id, notice] : notices)
    {
        EXPECT_EQ (notice.type, declaredType (id)) << id;
        ++types[notice.type];
    }
    const std::map<std::string, int> declared { { LV2_ATOM__Bool, 4 }, { LV2_ATOM__Float, 96 }, { LV2_ATOM__Int, 56 } };
    EXPECT_EQ (types, declared);
}

TEST (ParameterValues, NothingGoesOutWhileNothingChanges)
{
    // A host hands every event the plug-in writes to its other threads (jalv to its UI, a DAW to
    // its automation): an instance at rest writes none, block after block, and still sends what
    // a change or a question owes as soon as there is one.
    host::Instance instance (48000.0, 256);
    ASSERT_TRUE (instance.valid());
    const auto quietBlocks = [&] (int blocks)
    {
        size_t events = 0;
        for (int i = 0; i < blocks; ++i)
        {
            instance.run (256);
            events += instance.eventsOut();
        }
        return events;
    };
    EXPECT_EQ (quietBlocks (2000), 0u) << "events written by an instance at rest";

    ASSERT_TRUE (host::restorePreset (instance, std::string (VINDRA_LV2_URI) + ":preset2"));
    EXPECT_EQ (runAndCollect (instance).size(), expected::params().size()) << "the program change's notices";
    EXPECT_EQ (quietBlocks (2000), 0u) << "events written at rest after a program change";

    instance.patchGet ("master");
    const auto replies = runAndCollect (instance);
    EXPECT_EQ (replies.size(), 1u);
    EXPECT_EQ (replies.count ("master"), 1u);
    EXPECT_EQ (quietBlocks (2000), 0u) << "events written at rest after a patch:Get";
}
