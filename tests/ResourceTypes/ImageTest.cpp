#include <Engine/ResourceTypes/Image.h>

#include <gtest/gtest.h>

namespace {

TEST(Image, ReferencesCountDownToTheLastOne) {
    Image* image = new Image("sheet.png");
    EXPECT_STREQ(image->Filename, "sheet.png");
    EXPECT_EQ(image->ID, -1);
    EXPECT_EQ(image->References, 1u);
    EXPECT_EQ(image->AddRef(), image);
    EXPECT_FALSE(image->TakeRef());
    EXPECT_TRUE(image->TakeRef()); // the last: the caller deletes it
    // Dropped once too often: refused, so the caller does not delete twice.
    EXPECT_FALSE(image->TakeRef());
    EXPECT_EQ(image->References, 0u);
    delete image;
}

} // namespace
