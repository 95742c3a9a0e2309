// The later seasons' backgrounds are read and checked at start-up but loaded into GL only when
// first drawn: a broken one must still stop the start-up with its message, and the one loaded
// late must be the picture in its file.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/gl_fixture.h"
#include "graphics/textures.h"
#include "platform/msgbox.h"
#include "build_paths.h"

namespace {
namespace fs = std::filesystem;

class SeasonPictures : public ::testing::Test {
protected:
    // Builds a private data folder and makes it current, since the tests read pictures by paths
    // that start with data/.
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so it needs a writable array and not a
        // string constant.
        char tmpl[] = "/tmp/qbseasonsXXXXXX";
        folder_ = mkdtemp(tmpl);
        before_ = fs::current_path();
        fs::create_directories(folder_ / "data");
        // Links stand in for copies, so a test can replace one picture in its own folder while the
        // others still come from QB_DATA_DIR.
        for (const auto& entry : fs::directory_iterator(QB_DATA_DIR))
            fs::create_symlink(entry.path(), folder_ / "data" / entry.path().filename());
        fs::current_path(folder_);
        SetMessageHandler([this](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            messages_.push_back(caption + ": " + text);
            return TMsgResult::Ok;
        });
        ASSERT_TRUE(gl_.Open(64, 64));
    }
    void TearDown() override
    {
        // The GL context is still there: gl_ is a member and is destroyed after TearDown.
        glDeleteTextures(TextureSlotCount, TextureNames);
        SetMessageHandler(nullptr);
        // Leave the folder before deleting it. remove_all deletes the links themselves and not the
        // pictures they point to.
        fs::current_path(before_);
        fs::remove_all(folder_);
    }

    fs::path folder_, before_;
    std::vector<std::string> messages_;
    TGLFixtureWindow gl_;
};

TEST_F(SeasonPictures, ABrokenSeasonBackgroundIsToldAtStartUp)
{
    const fs::path winter = folder_ / "data" / "tlo2zima.tga";
    // Remove the link first; opening it for writing would go through it and cut the real picture
    // to 4000 bytes.
    fs::remove(winter);
    std::ifstream whole(fs::path(QB_DATA_DIR) / "tlo2zima.tga", std::ios::binary);
    std::vector<char> head(4000);
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(winter, std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));

    EXPECT_FALSE(LoadTextures());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("ERROR"), std::string::npos) << messages_[0];
}

TEST_F(SeasonPictures, ASeasonBackgroundLoadedWhenFirstDrawnIsThePictureInItsFile)
{
    ASSERT_TRUE(LoadTextures());
    for (const TTextureFile& f : TextureFiles) {
        if (f.Slot < 8 || f.Slot > 10)
            continue;
        TTextureImage image;
        ASSERT_TRUE(LoadTGA(image, std::string("data/") + f.FileName));
        // This must stay above BindTexture, or it would no longer show that the height is known
        // before the upload.
        EXPECT_EQ(TextureAlphaRows[f.Slot].Height, image.Height) << f.FileName << ": its rows known before it is drawn";
        BindTexture(f.Slot);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        ASSERT_EQ(w, image.Width) << f.FileName;
        ASSERT_EQ(h, image.Height) << f.FileName;
        std::vector<unsigned char> texels(image.Pixels.size());
        // With GL's default alignment of 4, rows of RGB texels could be padded and run past the
        // end of texels, which is sized for packed rows.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, image.Format, GL_UNSIGNED_BYTE, texels.data());
        UnbindTexture();
        EXPECT_TRUE(texels == image.Pixels) << f.FileName;
    }
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
}
} // namespace
