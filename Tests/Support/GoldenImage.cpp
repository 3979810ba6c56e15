/*
 * Draws components into images and compares them pixel by pixel with reference PNGs.
 * compareWithGolden() first saves the rendering, so it can be looked at whatever the outcome, then
 * either rewrites the reference or compares. Missing references and different sizes return early,
 * because the pixel loop reads both images at the same coordinates.
 */
#include "Support/GoldenImage.h"

#include "Catalogue/ModelFolders.h"

#include <cstdlib>

namespace
{
juce::File referenceFolder()
{
    return juce::File(STOMPDECK_SOURCE_DIR).getChildFile("Tests/Golden");
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream continues at the end of an existing file, so without this the new PNG
    // would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

int channelDistance(juce::Colour a, juce::Colour b)
{
    // The largest difference of the three channels counts, and alpha is ignored: (10, 20, 30)
    // against (10, 50, 28) gives 30, beyond a tolerance of 24.
    return juce::jmax(std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()));
}
} // namespace

juce::File testOutputFolder(const juce::String& sub)
{
    // Beside the test binary, wherever the tests are started from.
    auto folder = Stompdeck::ModelFolders::executableFolder().getChildFile(sub);
    folder.createDirectory();
    return folder;
}

juce::Image renderComponent(juce::Component& component)
{
    // A component without a size still gets one pixel, since an image of zero width or height is
    // not valid.
    juce::Image image(juce::Image::RGB, juce::jmax(component.getWidth(), 1),
                      juce::jmax(component.getHeight(), 1), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

GoldenResult compareWithGolden(const juce::Image& rendered, const juce::String& name, double allowedMismatch,
                               int channelTolerance)
{
    GoldenResult result;
    const auto out = testOutputFolder("golden");
    writePng(rendered, out.getChildFile(name + ".png"));
    const auto reference = referenceFolder().getChildFile(name + ".png");

    const char* update = std::getenv("STOMPDECK_UPDATE_GOLDEN");
    if (update != nullptr && juce::String(update) == "1")
    {
        // In this mode matches only tells whether the reference could be written; nothing is
        // compared.
        result.matches = writePng(rendered, reference);
        result.message = "rewrote " + reference.getFullPathName();
        return result;
    }

    const auto expected = juce::ImageFileFormat::loadFrom(reference);
    if (!expected.isValid())
    {
        result.message =
            "no reference " + reference.getFullPathName() + " (STOMPDECK_UPDATE_GOLDEN=1 writes it)";
        return result;
    }
    if (expected.getBounds() != rendered.getBounds())
    {
        result.message = "size " + juce::String(rendered.getWidth()) + "x" +
                         juce::String(rendered.getHeight()) + " differs from the reference's " +
                         juce::String(expected.getWidth()) + "x" + juce::String(expected.getHeight());
        return result;
    }

    const int w = rendered.getWidth();
    const int h = rendered.getHeight();
    // Three panels side by side: the reference at 0, the rendering at w, the differences at 2 * w.
    juce::Image diff(juce::Image::RGB, w * 3, h, true);
    juce::Graphics g(diff);
    g.drawImageAt(expected, 0, 0);
    g.drawImageAt(rendered, w, 0);
    int mismatched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto a = expected.getPixelAt(x, y);
            const auto b = rendered.getPixelAt(x, y);
            const bool bad = channelDistance(a, b) > channelTolerance;
            mismatched += bad ? 1 : 0;
            // Pixels within the tolerance are darkened to 30 % brightness, so the red ones stand
            // out.
            diff.setPixelAt(2 * w + x, y, bad ? juce::Colours::red : b.withMultipliedBrightness(0.3f));
        }
    const double share = static_cast<double>(mismatched) / static_cast<double>(w * h);
    // The limit itself still passes: of 100 x 200 = 20000 pixels a share of 0.0001 allows 2 to
    // differ, and a third fails.
    result.matches = share <= allowedMismatch;
    result.message = juce::String(mismatched) + " of " + juce::String(w * h) + " pixels differ (" +
                     juce::String(share * 100.0, 3) + " %)";
    // Only mismatches of this run leave a diff behind.
    const auto diffFile = out.getChildFile(name + "-diff.png");
    diffFile.deleteFile();
    if (!result.matches)
    {
        writePng(diff, diffFile);
        result.message << "; see " << diffFile.getFullPathName();
    }
    return result;
}
