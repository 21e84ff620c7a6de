#include "VondrelMac/Processing/RecordingJobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vondrel;
using platform::Uuid;

// A recording has one processing job at a time, whoever asks; notes jobs and
// other recordings' jobs are not in its way, and once its job ends or is
// cancelled the next one may begin.
TEST(RecordingJobs, ARecordingHasOneProcessingJobAtATime)
{
    struct Case {
        std::string name;
        // Done before the second processing job is asked for.
        std::function<void(RecordingJobs&, const Uuid& id, const platform::CancellationToken& first)> between;
        bool secondBegins;
    };
    const std::vector<Case> cases{
        {"while the first runs", [](RecordingJobs&, const Uuid&, const platform::CancellationToken&) {}, false},
        {"while the first runs beside a notes job",
            [](RecordingJobs& jobs, const Uuid& id, const platform::CancellationToken&) { jobs.begin(id); }, false},
        {"once a notes job of it ended",
            [](RecordingJobs& jobs, const Uuid& id, const platform::CancellationToken&) { jobs.end(id, jobs.begin(id)); },
            false},
        {"once the first ended",
            [](RecordingJobs& jobs, const Uuid& id, const platform::CancellationToken& first) { jobs.end(id, first); }, true},
        {"once the recording's jobs were cancelled",
            [](RecordingJobs& jobs, const Uuid& id, const platform::CancellationToken&) { jobs.cancel(id); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingJobs jobs;
        const Uuid id = Uuid::random();
        const auto first = jobs.beginProcessing(id);
        ASSERT_TRUE(first);
        ASSERT_TRUE(jobs.beginProcessing(Uuid::random())) << "another recording's";
        c.between(jobs, id, *first);
        const auto second = jobs.beginProcessing(id);
        EXPECT_EQ(second.has_value(), c.secondBegins);
        if (second) {
            EXPECT_FALSE(*second == *first);
            EXPECT_FALSE(jobs.beginProcessing(id)) << "the second is one at a time too";
        }
    }
}
