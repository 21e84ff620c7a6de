#include "Platform/ML/ModelWaitPolicy.h"

#include "Platform/Files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace platform;

namespace {

// The probe's report, line by line: its first word and the rest.
std::map<std::string, std::string> runProbe(const std::string& environment, const std::filesystem::path& report)
{
    const std::string command = "env " + environment + " '" + std::string(WAIT_POLICY_PROBE) + "' '" + report.string() + "' second";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::string> lines;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return lines;
}

} // namespace

TEST(ModelWaitPolicy, SetsThePassivePolicyUnlessTheUserChoseOne)
{
    EXPECT_STREQ(modelWaitPolicySetting(nullptr), kModelWaitPolicy);
    EXPECT_STREQ(modelWaitPolicySetting(""), kModelWaitPolicy);
    EXPECT_EQ(modelWaitPolicySetting("ACTIVE"), nullptr);
    EXPECT_EQ(modelWaitPolicySetting("passive"), nullptr);
}

// The runtime has read the variable by the time main runs: the program must
// load again with it, keeping its arguments, and a user's choice stands.
TEST(ModelWaitPolicy, AProgramStartedWithoutAPolicyLoadsAgainWithIt)
{
    TemporaryFolder folder("wait-policy-");
    struct Case {
        const char* environment;
        const char* policy;
    };
    const Case cases[] = {
        {"-u OMP_WAIT_POLICY", kModelWaitPolicy},
        {"OMP_WAIT_POLICY=", kModelWaitPolicy},
        {"OMP_WAIT_POLICY=ACTIVE", "ACTIVE"},
    };
    int round = 0;
    for (const auto& c : cases) {
        const auto report = folder.path() / ("report" + std::to_string(round++));
        const auto lines = runProbe(c.environment, report);
        EXPECT_EQ(lines.count("policy") ? lines.at("policy") : "(no report)", c.policy) << c.environment;
        EXPECT_EQ(lines.count("arguments") ? lines.at("arguments") : "", report.string() + " second") << c.environment;
        // Started again, it still goes by its own name.
        EXPECT_EQ(lines.count("name") ? lines.at("name") : "", std::filesystem::path(WAIT_POLICY_PROBE).filename().string().substr(0, 15))
            << c.environment;
    }
}
