#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <gtest/gtest.h>

using namespace vondrel;

namespace {

class FixedResolver : public CloudKitSync::AccountResolver {
public:
    explicit FixedResolver(CKAccountStatus answer)
        : answer_(answer)
    {
    }
    CKAccountStatus accountStatus() override { return answer_; }

private:
    CKAccountStatus answer_;
};

} // namespace

TEST(OnboardingFlowTest, StartsAtTheFirstStepWithTheDefaultFolderAndResetsToIt)
{
    testsupport::application();
    OnboardingFlow flow;
    EXPECT_EQ(flow.currentStep(), OnboardingFlow::Step::welcome);
    EXPECT_EQ(flow.selectedStorageURL(), RecordingsFolder::defaultLocation());
    EXPECT_EQ(flow.selectedStorageURL().filename(), "Recordings");
    flow.setCurrentStep(OnboardingFlow::Step::models);
    flow.reset();
    EXPECT_EQ(flow.currentStep(), OnboardingFlow::Step::welcome);
    EXPECT_TRUE(flow.cloudKit().resolver()) << "a default account resolver when none is given";
}

TEST(OnboardingFlowTest, CloudCheckIsOkExactlyForAnAvailableAccount)
{
    testsupport::application();
    for (const auto& [answer, ok] : {std::pair{CKAccountStatus::available, true}, std::pair{CKAccountStatus::noAccount, false}}) {
        OnboardingFlow flow(std::make_unique<CloudKitSync>(std::make_shared<FixedResolver>(answer)));
        bool finished = false;
        flow.checkICloud([&] { finished = true; });
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return finished; }));
        EXPECT_EQ(flow.iCloudOK(), ok);
    }
}
