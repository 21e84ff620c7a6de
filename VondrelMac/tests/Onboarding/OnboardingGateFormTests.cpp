/*
 * Checks how the gate form turns its model options into the maps the view reads: pick flags become
 * a badge, sizes become labels, and order is kept.
 */
#include "VondrelMac/Onboarding/OnboardingGateForm.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace vondrel {

TEST(OnboardingGateFormTests, LocalModelsReachTheViewAsOptionMapsInOrder)
{
    OnboardingGateForm form;
    // The last two flags of an entry are the fast and the quality pick; either makes it
    // recommended, and neither leaves the badge empty.
    form.inputs.localModels = {
        {"quick", "Quick", "Maker", "2B", 0.75, 2, true, false},
        {"plain", "Plain", "Maker", "8B", 4.92, 8, false, false},
        {"quality", "Quality", "Maker", "10B", 5, 10, false, true},
    };
    const QVariantList maps = form.localModels();
    ASSERT_EQ(maps.size(), 3);
    struct Expected {
        const char* id;
        const char* badge;
        bool recommended;
        const char* size;
    };
    // Sizes below 1 GB are shown in MB, so 0.75 gives 750 MB; others keep one decimal, so 4.92
    // gives 4.9 GB and 5 gives 5.0 GB.
    const Expected expected[] = {
        {"quick", "FAST PICK", true, "750 MB"},
        {"plain", "", false, "4.9 GB"},
        {"quality", "QUALITY PICK", true, "5.0 GB"},
    };
    for (int i = 0; i < 3; ++i) {
        const QVariantMap map = maps[i].toMap();
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(map.value("id").toString(), expected[i].id);
        EXPECT_EQ(map.value("badge").toString(), expected[i].badge);
        EXPECT_EQ(map.value("isRecommended").toBool(), expected[i].recommended);
        EXPECT_EQ(map.value("downloadSizeLabel").toString(), expected[i].size);
        EXPECT_EQ(map.value("ramRequiredGB").toLongLong(), form.inputs.localModels[i].ramRequiredGB);
    }
    EXPECT_EQ(form.localModelIDs(), (QStringList{"quick", "plain", "quality"}));
}

} // namespace vondrel
