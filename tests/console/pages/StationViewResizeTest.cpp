/*
 * Checks two pure helpers of the station view. In these cases the box width is the window width
 * less 200, with 868 as a floor, and resizing applies only to the Users role with the flag off.
 */
#include "console/pages/StationViewResize.h"

#include <gtest/gtest.h>

using namespace zelmora;

TEST(StationViewResizeTest, BoxesFollowTheWindowButNeverShrinkBelowTheirControls)
{
    // 1280 less 200 gives 1080, while 800 and 0 fall below the floor and get 868; the second
    // argument changes no result in the cases shown.
    EXPECT_EQ(1080, StationViewResize::BoxWidth(1280, 198));
    EXPECT_EQ(868, StationViewResize::BoxWidth(1068, 198));
    EXPECT_EQ(868, StationViewResize::BoxWidth(800, 198));
    EXPECT_EQ(868, StationViewResize::BoxWidth(0, 0));

    EXPECT_FALSE(StationViewResize::Applies(LoginRole::Nobody, false));
    EXPECT_FALSE(StationViewResize::Applies(LoginRole::Administrators, true));
    EXPECT_TRUE(StationViewResize::Applies(LoginRole::Users, false));
}
